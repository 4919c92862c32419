#pragma once

#include <immintrin.h>

// tanh of both lanes, within 3 ulp of <cmath>'s tanh, compiled in place: for
// a serial chain (the two ladder filters of a frame) that waits for each
// result, where a library call's latency and its trip through memory are
// what the chain costs. Needs AVX2 and FMA.
//
// tanh |x| = expm1(2|x|) / (expm1(2|x|) + 2), with 2|x| = k ln 2 + r,
// 0 <= r < ln 2, expm1(r) = r + r^2 (1/2 + r G(r)), G a Chebyshev fit of
// degree 10 (error below 1e-19 of the result), and expm1(2|x|) =
// 2^k expm1(r) + (2^k - 1). For k = 0 (|x| below ln 2 / 2) r is 2|x| itself,
// so small arguments lose nothing to cancellation. 2|x| is held at 44 or
// below, where tanh is 1 in doubles; a NaN stays NaN.
//
// ScaledTanhPairFma gives gain x tanh(x) for gain >= 0, the product taken
// inside the last division; TanhPairFma is it with gain 1.
__attribute__((target("avx2,fma"))) inline __m128d ScaledTanhPairFma(__m128d x, __m128d gain) {
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d magnitude = _mm_andnot_pd(signBit, x);
  const __m128d y = _mm_min_pd(_mm_set1_pd(44.0), _mm_add_pd(magnitude, magnitude));

  // k = floor(y / ln 2), taken from |x| alongside y (and at most 63);
  // r = y - k ln 2 in two parts: 0 <= r < ln 2 (up to rounding), so that
  // 2^k expm1(r) and 2^k - 1 never cancel.
  const __m128d kScaled = _mm_min_pd(_mm_set1_pd(63.0), _mm_mul_pd(magnitude, _mm_set1_pd(0x1.71547652b82fep1)));
  const __m128d k = _mm_round_pd(kScaled, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  __m128d r = _mm_fnmadd_pd(k, _mm_set1_pd(0x1.62e42fefa39efp-1), y);
  r = _mm_fnmadd_pd(k, _mm_set1_pd(0x1.abc9e3b39803fp-56), r);

  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d r4 = _mm_mul_pd(r2, r2);
  const __m128d r8 = _mm_mul_pd(r4, r4);
  const __m128d p01 = _mm_fmadd_pd(_mm_set1_pd(0.04166666666666666), r, _mm_set1_pd(0.16666666666666666));
  const __m128d p23 = _mm_fmadd_pd(_mm_set1_pd(0.0013888888888447931), r, _mm_set1_pd(0.008333333333334886));
  const __m128d p45 = _mm_fmadd_pd(_mm_set1_pd(2.4801583267547022e-05), r, _mm_set1_pd(0.00019841269897891354));
  const __m128d p67 = _mm_fmadd_pd(_mm_set1_pd(2.7552551951338776e-07), r, _mm_set1_pd(2.7557493744273555e-06));
  const __m128d p89 = _mm_fmadd_pd(_mm_set1_pd(2.0003622926414983e-09), r, _mm_set1_pd(2.5134621824484664e-08));
  const __m128d p8a = _mm_fmadd_pd(_mm_set1_pd(2.1134965900541952e-10), r2, p89);
  const __m128d p03 = _mm_fmadd_pd(p23, r2, p01);
  const __m128d p47 = _mm_fmadd_pd(p67, r2, p45);
  const __m128d p07 = _mm_fmadd_pd(p47, r4, p03);
  const __m128d g = _mm_fmadd_pd(p8a, r8, p07);
  const __m128d expm1r = _mm_fmadd_pd(r2, _mm_fmadd_pd(r, g, _mm_set1_pd(0.5)), r);

  // 2^k from k's integer bits in the mantissa of k + 1.5 x 2^52 (k is 0..63).
  const __m128d shifter = _mm_set1_pd(0x1.8p52);
  const __m128i kBits = _mm_sub_epi64(_mm_castpd_si128(_mm_add_pd(k, shifter)), _mm_castpd_si128(shifter));
  const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(kBits, _mm_set1_epi64x(1023)), 52));
  const __m128d expm1y = _mm_fmadd_pd(scale, expm1r, _mm_sub_pd(scale, _mm_set1_pd(1.0)));

  const __m128d t = _mm_div_pd(_mm_mul_pd(expm1y, gain), _mm_add_pd(expm1y, _mm_set1_pd(2.0)));
  return _mm_or_pd(t, _mm_and_pd(signBit, x));
}

__attribute__((target("avx2,fma"))) inline __m128d TanhPairFma(__m128d x) {
  return ScaledTanhPairFma(x, _mm_set1_pd(1.0));
}
