#pragma once

#include <immintrin.h>

// 2^x of four lanes with |x| <= 1/64 (the chord's pitch wobble), correctly
// rounded but for about one value in 10^5, compiled in place. Needs AVX2 and
// FMA. A vector exp2 with an error of a few ulp would not stay small there:
// the error repeats frame after frame for a slowly moving argument, and an
// oscillator's phase adds it up, so the chord would drift away from the
// formulas. This one gives glibc's exp2 but for about one value in a
// thousand, where glibc's own result is off by its margin over half an ulp.
//
// 2^x = 1 + t + (t^2/2 + ... + t^8/8!) for t = x ln 2, with t split into
// th + tl exactly (ln 2 in two parts, the product's error by a fused
// multiply-add) and the sum 1 + th split by Fast2Sum, so that the one
// rounding that matters is the last addition. The terms' own errors are
// below 1e-20.
__attribute__((target("avx2,fma"))) inline __m256d Exp2NearZero(__m256d x) {
  const __m256d ln2Hi = _mm256_set1_pd(0x1.62e42fefa39efp-1);
  const __m256d ln2Lo = _mm256_set1_pd(0x1.abc9e3b39803fp-56);
  const __m256d th = _mm256_mul_pd(x, ln2Hi);
  const __m256d tl = _mm256_fmadd_pd(x, ln2Lo, _mm256_fmsub_pd(x, ln2Hi, th));
  const __m256d t2 = _mm256_mul_pd(th, th);
  __m256d p = _mm256_set1_pd(0x1.a01a01a01a01ap-16);
  p = _mm256_fmadd_pd(p, th, _mm256_set1_pd(0x1.a01a01a01a01ap-13));
  p = _mm256_fmadd_pd(p, th, _mm256_set1_pd(0x1.6c16c16c16c17p-10));
  p = _mm256_fmadd_pd(p, th, _mm256_set1_pd(0x1.1111111111111p-7));
  p = _mm256_fmadd_pd(p, th, _mm256_set1_pd(0x1.5555555555555p-5));
  p = _mm256_fmadd_pd(p, th, _mm256_set1_pd(0x1.5555555555555p-3));
  p = _mm256_fmadd_pd(p, th, _mm256_set1_pd(0.5));
  p = _mm256_mul_pd(p, t2);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d s = _mm256_add_pd(one, th);
  const __m256d c = _mm256_add_pd(_mm256_sub_pd(one, s), th);
  return _mm256_add_pd(s, _mm256_add_pd(c, _mm256_add_pd(tl, p)));
}
