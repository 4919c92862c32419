#include "synth/grain_voices.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "synth/vector_math.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kLanes = 8;
constexpr int kCount = GrainVoices::kCount;

// Below this many sounding voices they are computed one by one; from it on,
// all 64 side by side (silent ones masked out).
constexpr int kSideBySideFrom = 12;

// Linear interpolation between two frames; positions past either end read
// the end frame, and a position that is not finite reads silence.
inline double SampleAt(const float* data, int32_t length, double span, double phase, double startPos) {
  double pos = span * phase + startPos;
  if (!(span > 0.0) || !std::isfinite(pos)) return 0.0;
  const double last = length - 1;
  if (pos < 0.0) pos = 0.0;
  if (pos > last) pos = last;
  const int32_t i = static_cast<int32_t>(pos);
  const double f = pos - i;
  return data[i] * (1.0 - f) + data[std::min(i + 1, length - 1)] * f;
}

// The raised-cosine envelope is 1 - cos(arg) while rising, 1 + cos(arg)
// while falling.
inline double EnvelopeArgument(double phase, double peak, bool& rising) {
  rising = phase < peak;
  return rising ? kPi * phase / peak : kPi * (phase - peak) / (1.0 - peak);
}

// The same at the vector levels, with the voice's scales for the quotients.
inline double ScaledEnvelopeArgument(const GrainVoices& v, int i, bool& rising) {
  rising = v.phase[i] < v.peak[i];
  return rising ? v.phase[i] * v.riseScale[i] : (v.phase[i] - v.peak[i]) * v.fallScale[i];
}

inline double Combine(const double partial[kLanes]) {
  return ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
         ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

int OneByOne(GrainVoices& v, const float* data, int32_t length, double& sumLeft, double& sumRight) {
  const bool hasSample = data != nullptr && length > 0;
  const bool scaled = ActiveVectorMathLevel() != VectorMathLevel::kScalar;
  double* argument = v.workspace.argument;
  double* sample = v.workspace.sample;
  double* rising = v.workspace.rising;
  int* voice = v.workspace.voice;
  int n = 0;
  for (uint64_t bits = v.active; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    voice[n] = i;
    sample[n] = hasSample ? SampleAt(data, length, v.span[i], v.phase[i], v.startPos[i]) : 0.0;
    bool up = false;
    argument[n] = scaled ? ScaledEnvelopeArgument(v, i, up) : EnvelopeArgument(v.phase[i], v.peak[i], up);
    rising[n] = up ? 1.0 : 0.0;
    ++n;
  }
  VectorCos(argument, argument, n);

  double partialLeft[kLanes] = {};
  double partialRight[kLanes] = {};
  for (int k = 0; k < n; ++k) {
    const int i = voice[k];
    const double e = rising[k] != 0.0 ? 1.0 - argument[k] : 1.0 + argument[k];
    v.phase[i] = v.phase[i] + v.phaseInc[i];
    const double w = e * 0.5 * sample[k];
    partialLeft[i % kLanes] += w * v.gainLeft[i];
    partialRight[i % kLanes] += w * v.gainRight[i];
    if (v.phase[i] >= 1.0) v.active &= ~(uint64_t{1} << i);
  }
  sumLeft = Combine(partialLeft);
  sumRight = Combine(partialRight);
  return n;
}

// All 64 voices side by side in branch-free loops, one step per loop, which
// the compiler turns into vector code for the target it is built for (AVX2
// and the x86-64 baseline).
__attribute__((always_inline)) inline int SideBySideBody(GrainVoices& v, const float* data, int32_t length,
                                                         double& sumLeft, double& sumRight) {
  const bool hasSample = data != nullptr && length > 0;
  const double last = length - 1;
  const int32_t lastIndex = length - 1;
  const uint64_t activeBefore = v.active;
  double* __restrict on = v.workspace.on;
  double* __restrict argument = v.workspace.argument;
  double* __restrict sample = v.workspace.sample;
  double* __restrict rising = v.workspace.rising;
  for (int i = 0; i < kCount; ++i) on[i] = static_cast<double>((activeBefore >> i) & 1);

  // Every step below is computed for all 64 lanes, each value in a statement
  // of its own and choices only between computed values, so the loops have no
  // branches; lanes of silent voices are masked out afterwards.
  for (int i = 0; i < kCount; ++i) {
    const double phase = v.phase[i];
    const double peak = v.peak[i];
    const bool up = phase < peak;
    const double sincePeak = phase - peak;
    const double fall = 1.0 - peak;
    const double numerator = up ? phase : sincePeak;
    const double denominator = up ? peak : fall;
    const double scaled = kPi * numerator;
    const double arg = scaled / denominator;
    argument[i] = on[i] != 0.0 ? arg : 0.0;
    rising[i] = up ? 1.0 : 0.0;
  }
  for (int i = 0; i < kCount; ++i) sample[i] = 0.0;
  if (hasSample) {
    for (int i = 0; i < kCount; ++i) {
      const double along = v.span[i] * v.phase[i];
      const double pos = along + v.startPos[i];
      const double magnitude = std::fabs(pos);
      const bool readable = (on[i] != 0.0) & (v.span[i] > 0.0) & (magnitude <= 1.7976931348623157e308);
      double p = readable ? pos : 0.0;
      p = p < 0.0 ? 0.0 : p;
      p = p > last ? last : p;
      const int32_t at = static_cast<int32_t>(p);
      const int32_t next = std::min(at + 1, lastIndex);
      const double f = p - at;
      const double a = data[at];
      const double b = data[next];
      const double weightA = 1.0 - f;
      const double partA = a * weightA;
      const double partB = b * f;
      const double s = partA + partB;
      sample[i] = readable ? s : 0.0;
    }
  }

  VectorCos(argument, argument, kCount);

  double partialLeft[kLanes] = {};
  double partialRight[kLanes] = {};
  for (int base = 0; base < kCount; base += kLanes) {
    for (int j = 0; j < kLanes; ++j) {
      const int i = base + j;
      const double c = argument[i];
      const double risingEnvelope = 1.0 - c;
      const double fallingEnvelope = 1.0 + c;
      const double e = rising[i] != 0.0 ? risingEnvelope : fallingEnvelope;
      const bool sounds = on[i] != 0.0;
      const double stepped = v.phase[i] + v.phaseInc[i];
      v.phase[i] = sounds ? stepped : v.phase[i];
      const double halfEnvelope = e * 0.5;
      const double w = halfEnvelope * sample[i];
      const double toLeft = w * v.gainLeft[i];
      const double toRight = w * v.gainRight[i];
      const double addLeft = sounds ? toLeft : 0.0;
      const double addRight = sounds ? toRight : 0.0;
      partialLeft[j] += addLeft;
      partialRight[j] += addRight;
    }
  }
  uint64_t ended = 0;
  for (int i = 0; i < kCount; ++i) ended |= static_cast<uint64_t>(on[i] != 0.0 && v.phase[i] >= 1.0) << i;
  v.active = activeBefore & ~ended;
  sumLeft = Combine(partialLeft);
  sumRight = Combine(partialRight);
  return std::popcount(activeBefore);
}

// cos(x) for 0 <= x <= pi, the envelope's argument, as -sin(x - pi/2) with
// sin(u) / u a Chebyshev fit in u^2 of degree 8: within 3e-16 of cos (the
// fit itself within 4e-19), in a few multiply-adds instead of a library
// call. For the vector levels, whose tolerance it keeps easily.
constexpr double kEnvelopeCosFit[9] = {1.0,
                                       -0.16666666666666666,
                                       0.008333333333333186,
                                       -0.00019841269841208207,
                                       2.755731921114858e-06,
                                       -2.5052106882985918e-08,
                                       1.6058940487611267e-10,
                                       -7.643016120795302e-13,
                                       2.721462224407809e-15};

__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))) inline __m512d EnvelopeCos(__m512d x) {
  const __m512d u = _mm512_sub_pd(x, _mm512_set1_pd(kPi / 2.0));
  const __m512d w = _mm512_mul_pd(u, u);
  __m512d fit = _mm512_set1_pd(kEnvelopeCosFit[8]);
  for (int k = 7; k >= 0; --k) fit = _mm512_fmadd_pd(fit, w, _mm512_set1_pd(kEnvelopeCosFit[k]));
  return _mm512_mul_pd(_mm512_sub_pd(_mm512_setzero_pd(), u), fit);
}

__attribute__((target("avx2,fma"))) inline __m256d EnvelopeCos(__m256d x) {
  const __m256d u = _mm256_sub_pd(x, _mm256_set1_pd(kPi / 2.0));
  const __m256d w = _mm256_mul_pd(u, u);
  __m256d fit = _mm256_set1_pd(kEnvelopeCosFit[8]);
  for (int k = 7; k >= 0; --k) fit = _mm256_fmadd_pd(fit, w, _mm256_set1_pd(kEnvelopeCosFit[k]));
  return _mm256_mul_pd(_mm256_sub_pd(_mm256_setzero_pd(), u), fit);
}

// GCC 12 takes the undefined pass-through lanes inside its own AVX-512
// intrinsics for uninitialized values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same steps as SideBySideBody, written out for AVX-512 in one pass:
// eight voices per register, silent voices masked, the envelope's cosine
// from EnvelopeCos.
__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,popcnt"))) int SideBySideAvx512(
    GrainVoices& v, const float* data, int32_t length, double& sumLeft, double& sumRight) {
  const bool hasSample = data != nullptr && length > 0;
  const uint64_t activeBefore = v.active;
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d last = _mm512_set1_pd(length - 1);
  const __m512d largest = _mm512_set1_pd(1.7976931348623157e308);
  const __m512d signless = _mm512_castsi512_pd(_mm512_set1_epi64(0x7FFFFFFFFFFFFFFF));
  const __m256i lastPair = _mm256_set1_epi32(length - 2);
  const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i odds = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 0, 0, 0, 0, 0, 0, 0, 0);
  __m512d partialLeft = zero;
  __m512d partialRight = zero;
  uint64_t ended = 0;

  for (int g = 0; g < kCount / kLanes; ++g) {
    const int i = g * kLanes;
    const __mmask8 on = static_cast<__mmask8>(activeBefore >> i);
    if (on == 0) continue;
    const __m512d phase = _mm512_load_pd(v.phase + i);
    const __m512d peak = _mm512_load_pd(v.peak + i);
    const __mmask8 up = _mm512_cmp_pd_mask(phase, peak, _CMP_LT_OQ);
    const __m512d numerator = _mm512_mask_blend_pd(up, _mm512_sub_pd(phase, peak), phase);
    const __m512d scale = _mm512_mask_blend_pd(up, _mm512_load_pd(v.fallScale + i), _mm512_load_pd(v.riseScale + i));
    const __m512d c = EnvelopeCos(_mm512_maskz_mov_pd(on, _mm512_mul_pd(numerator, scale)));

    __m512d s = zero;
    if (hasSample) {
      const __m512d span = _mm512_load_pd(v.span + i);
      const __m512d pos = _mm512_add_pd(_mm512_mul_pd(span, phase), _mm512_load_pd(v.startPos + i));
      const __mmask8 readable = on & _mm512_cmp_pd_mask(span, zero, _CMP_GT_OQ) &
                                _mm512_cmp_pd_mask(_mm512_and_pd(pos, signless), largest, _CMP_LE_OQ);
      // Held to 0..last (min and max differ from the formulas' comparisons
      // only in the sign of a zero position, which reads the same frame).
      const __m512d p = _mm512_min_pd(_mm512_max_pd(_mm512_maskz_mov_pd(readable, pos), zero), last);
      const __m256i at = _mm512_maskz_cvttpd_epi32(0xFF, p);
      const __m512d f = _mm512_sub_pd(p, _mm512_maskz_cvtepi32_pd(0xFF, at));
      __m512d a, b;
      if (length >= 2) {
        // Both frames with one 8-byte read per voice, from at or, on the last
        // frame, from the one before it (there the next frame is the last).
        const __m256i pairAt = _mm256_min_epi32(at, lastPair);
        const __m512i pairs = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, pairAt, data, 4);
        const __m256 low = _mm512_castps512_ps256(_mm512_permutexvar_ps(evens, _mm512_castsi512_ps(pairs)));
        const __m256 high = _mm512_castps512_ps256(_mm512_permutexvar_ps(odds, _mm512_castsi512_ps(pairs)));
        const __mmask8 onLast = _mm256_cmpgt_epi32_mask(at, pairAt);
        a = _mm512_maskz_cvtps_pd(0xFF, _mm256_mask_blend_ps(onLast, low, high));
        b = _mm512_maskz_cvtps_pd(0xFF, high);
      } else {
        a = _mm512_set1_pd(data[0]);
        b = a;
      }
      s = _mm512_maskz_mov_pd(readable, _mm512_add_pd(_mm512_mul_pd(a, _mm512_sub_pd(one, f)), _mm512_mul_pd(b, f)));
    }

    const __m512d e = _mm512_mask_blend_pd(up, _mm512_add_pd(one, c), _mm512_sub_pd(one, c));
    const __m512d stepped = _mm512_add_pd(phase, _mm512_load_pd(v.phaseInc + i));
    _mm512_store_pd(v.phase + i, _mm512_mask_blend_pd(on, phase, stepped));
    const __m512d w = _mm512_mul_pd(_mm512_mul_pd(e, half), s);
    // A silent lane keeps its sum, as adding +0 would.
    partialLeft = _mm512_mask_add_pd(partialLeft, on, partialLeft, _mm512_mul_pd(w, _mm512_load_pd(v.gainLeft + i)));
    partialRight = _mm512_mask_add_pd(partialRight, on, partialRight, _mm512_mul_pd(w, _mm512_load_pd(v.gainRight + i)));
    const __mmask8 done = on & _mm512_cmp_pd_mask(stepped, one, _CMP_GE_OQ);
    ended |= static_cast<uint64_t>(done) << i;
  }
  v.active = activeBefore & ~ended;
  alignas(64) double lanesLeft[kLanes];
  alignas(64) double lanesRight[kLanes];
  _mm512_store_pd(lanesLeft, partialLeft);
  _mm512_store_pd(lanesRight, partialRight);
  sumLeft = Combine(lanesLeft);
  sumRight = Combine(lanesRight);
  return std::popcount(activeBefore);
}

#pragma GCC diagnostic pop

// All ones in lane j where bit j of `bits` is set, j = 0..3.
__attribute__((target("avx2"), always_inline)) inline __m256d LaneMask(uint64_t bits, __m256i laneBits) {
  const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(static_cast<int64_t>(bits)), laneBits);
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, laneBits));
}

// The same steps again for AVX2: four voices per register, silent voices
// masked by comparisons. Groups of four alternate between the low and the
// high half of the eight partial sums (voice i into sum i mod 8).
__attribute__((target("avx2,fma,popcnt"))) int SideBySideAvx2(GrainVoices& v, const float* data, int32_t length,
                                                              double& sumLeft, double& sumRight) {
  constexpr int kWidth = 4;
  const bool hasSample = data != nullptr && length > 0;
  const uint64_t activeBefore = v.active;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d last = _mm256_set1_pd(length - 1);
  const __m256d largest = _mm256_set1_pd(1.7976931348623157e308);
  const __m256d signless = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128i lastPair = _mm_set1_epi32(length - 2);
  const __m256i laneBits = _mm256_setr_epi64x(1, 2, 4, 8);
  const __m256i lows = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256i highs = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
  __m256d partialLeft[2] = {zero, zero};
  __m256d partialRight[2] = {zero, zero};
  uint64_t ended = 0;

  for (int i = 0; i < kCount; i += kWidth) {
    if (((activeBefore >> i) & 0xF) == 0) continue;
    const int half8 = (i / kWidth) % 2;
    const __m256d on = LaneMask(activeBefore >> i, laneBits);
    const __m256d phase = _mm256_load_pd(v.phase + i);
    const __m256d peak = _mm256_load_pd(v.peak + i);
    const __m256d up = _mm256_cmp_pd(phase, peak, _CMP_LT_OQ);
    const __m256d numerator = _mm256_blendv_pd(_mm256_sub_pd(phase, peak), phase, up);
    const __m256d scale = _mm256_blendv_pd(_mm256_load_pd(v.fallScale + i), _mm256_load_pd(v.riseScale + i), up);
    const __m256d c = EnvelopeCos(_mm256_and_pd(on, _mm256_mul_pd(numerator, scale)));

    __m256d s = zero;
    if (hasSample) {
      const __m256d span = _mm256_load_pd(v.span + i);
      const __m256d pos = _mm256_add_pd(_mm256_mul_pd(span, phase), _mm256_load_pd(v.startPos + i));
      const __m256d readable = _mm256_and_pd(
          on, _mm256_and_pd(_mm256_cmp_pd(span, zero, _CMP_GT_OQ),
                            _mm256_cmp_pd(_mm256_and_pd(pos, signless), largest, _CMP_LE_OQ)));
      // Held to 0..last as at AVX-512.
      const __m256d p = _mm256_min_pd(_mm256_max_pd(_mm256_and_pd(readable, pos), zero), last);
      const __m128i at = _mm256_cvttpd_epi32(p);
      const __m256d f = _mm256_sub_pd(p, _mm256_cvtepi32_pd(at));
      __m256d a, b;
      if (length >= 2) {
        // Both frames with one 8-byte read per voice, as at AVX-512; four
        // plain loads, faster than an AVX2 gather on the processors measured.
        const __m128i pairAt = _mm_min_epi32(at, lastPair);
        const auto pairOf = [data](int32_t at) {
          long long pair;
          std::memcpy(&pair, data + at, 8);
          return pair;
        };
        const __m256i pairs = _mm256_set_epi64x(pairOf(_mm_extract_epi32(pairAt, 3)), pairOf(_mm_extract_epi32(pairAt, 2)),
                                                pairOf(_mm_extract_epi32(pairAt, 1)), pairOf(_mm_cvtsi128_si32(pairAt)));
        const __m128 low = _mm256_castps256_ps128(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(pairs, lows)));
        const __m128 high = _mm256_castps256_ps128(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(pairs, highs)));
        const __m128 onLast = _mm_castsi128_ps(_mm_cmpgt_epi32(at, pairAt));
        a = _mm256_cvtps_pd(_mm_blendv_ps(low, high, onLast));
        b = _mm256_cvtps_pd(high);
      } else {
        a = _mm256_set1_pd(data[0]);
        b = a;
      }
      s = _mm256_and_pd(readable, _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(one, f)), _mm256_mul_pd(b, f)));
    }

    const __m256d e = _mm256_blendv_pd(_mm256_add_pd(one, c), _mm256_sub_pd(one, c), up);
    const __m256d stepped = _mm256_add_pd(phase, _mm256_load_pd(v.phaseInc + i));
    _mm256_store_pd(v.phase + i, _mm256_blendv_pd(phase, stepped, on));
    const __m256d w = _mm256_mul_pd(_mm256_mul_pd(e, half), s);
    // A silent lane keeps its sum, as adding +0 would.
    const __m256d toLeft = _mm256_add_pd(partialLeft[half8], _mm256_mul_pd(w, _mm256_load_pd(v.gainLeft + i)));
    const __m256d toRight = _mm256_add_pd(partialRight[half8], _mm256_mul_pd(w, _mm256_load_pd(v.gainRight + i)));
    partialLeft[half8] = _mm256_blendv_pd(partialLeft[half8], toLeft, on);
    partialRight[half8] = _mm256_blendv_pd(partialRight[half8], toRight, on);
    const __m256d done = _mm256_and_pd(on, _mm256_cmp_pd(stepped, one, _CMP_GE_OQ));
    ended |= static_cast<uint64_t>(_mm256_movemask_pd(done)) << i;
  }
  v.active = activeBefore & ~ended;
  alignas(32) double lanesLeft[kLanes];
  alignas(32) double lanesRight[kLanes];
  _mm256_store_pd(lanesLeft, partialLeft[0]);
  _mm256_store_pd(lanesLeft + 4, partialLeft[1]);
  _mm256_store_pd(lanesRight, partialRight[0]);
  _mm256_store_pd(lanesRight + 4, partialRight[1]);
  sumLeft = Combine(lanesLeft);
  sumRight = Combine(lanesRight);
  return std::popcount(activeBefore);
}

int SideBySideBaseline(GrainVoices& v, const float* data, int32_t length, double& sumLeft, double& sumRight) {
  return SideBySideBody(v, data, length, sumLeft, sumRight);
}

}  // namespace

GrainVoices::GrainVoices() {
  const Grain idle;
  for (int i = 0; i < kCount; ++i) Set(i, idle);
}

Grain GrainVoices::Get(int index) const {
  Grain g;
  g.active = (active >> index) & 1;
  g.phase = phase[index];
  g.phaseInc = phaseInc[index];
  g.rateHz = rateHz[index];
  g.gainLeft = gainLeft[index];
  g.gainRight = gainRight[index];
  g.peak = peak[index];
  g.startPos = startPos[index];
  g.span = span[index];
  return g;
}

void GrainVoices::Set(int index, const Grain& g) {
  const uint64_t bit = uint64_t{1} << index;
  active = g.active ? active | bit : active & ~bit;
  phase[index] = g.phase;
  phaseInc[index] = g.phaseInc;
  rateHz[index] = g.rateHz;
  gainLeft[index] = g.gainLeft;
  gainRight[index] = g.gainRight;
  peak[index] = g.peak;
  startPos[index] = g.startPos;
  span[index] = g.span;
  riseScale[index] = kPi / g.peak;
  fallScale[index] = kPi / (1.0 - g.peak);
}

int GrainVoices::FirstFree() const { return active == ~uint64_t{0} ? -1 : std::countr_one(active); }

int GrainVoices::Sounding() const { return std::popcount(active); }

int GrainVoices::RenderFrame(const float* data, int32_t length, double& sumLeft, double& sumRight) {
  if (Sounding() < kSideBySideFrom) return OneByOne(*this, data, length, sumLeft, sumRight);
  switch (ActiveVectorMathLevel()) {
    case VectorMathLevel::kAvx512:
      return SideBySideAvx512(*this, data, length, sumLeft, sumRight);
    case VectorMathLevel::kAvx2:
      return SideBySideAvx2(*this, data, length, sumLeft, sumRight);
    case VectorMathLevel::kScalar:
      break;
  }
  return SideBySideBaseline(*this, data, length, sumLeft, sumRight);
}

// While few voices sound, a run of frames is one pass that gathers every
// sounding voice's sample and envelope argument frame by frame (and steps
// its phase), one call for all the cosines, and one pass that adds them up
// exactly as OneByOne does. No voice starts during a run, so once the count
// is below kSideBySideFrom it stays there.
void GrainVoices::RenderFrames(const float* data, int32_t length, int frames, double* sumLeft, double* sumRight,
                               int* sounding) {
  int f = 0;
  for (; f < frames && Sounding() >= kSideBySideFrom; ++f) {
    sounding[f] = RenderFrame(data, length, sumLeft[f], sumRight[f]);
  }
  const bool hasSample = data != nullptr && length > 0;
  const bool scaled = ActiveVectorMathLevel() != VectorMathLevel::kScalar;
  RunWorkspace& w = run;
  while (f < frames) {
    const int runFrames = std::min(kRunFrames, frames - f);
    int entries = 0;
    for (int k = 0; k < runFrames; ++k) {
      for (uint64_t bits = active; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        w.voice[entries] = static_cast<uint8_t>(i);
        w.sample[entries] = hasSample ? SampleAt(data, length, span[i], phase[i], startPos[i]) : 0.0;
        bool up = false;
        w.argument[entries] = scaled ? ScaledEnvelopeArgument(*this, i, up) : EnvelopeArgument(phase[i], peak[i], up);
        w.rising[entries] = up;
        ++entries;
        phase[i] = phase[i] + phaseInc[i];
        if (phase[i] >= 1.0) active &= ~(uint64_t{1} << i);
      }
      w.frameEnd[k] = entries;
    }
    VectorCos(w.argument, w.argument, entries);
    int entry = 0;
    for (int k = 0; k < runFrames; ++k) {
      const int count = w.frameEnd[k] - entry;
      sounding[f + k] = count;
      if (count <= 2) {
        // With two partial sums or fewer in use, the others are +0 and
        // adding them changes nothing: the sum is 0 + a + b in voice order.
        double left = 0.0;
        double right = 0.0;
        for (; entry < w.frameEnd[k]; ++entry) {
          const int i = w.voice[entry];
          const double c = w.argument[entry];
          const double e = w.rising[entry] ? 1.0 - c : 1.0 + c;
          const double contribution = e * 0.5 * w.sample[entry];
          left += contribution * gainLeft[i];
          right += contribution * gainRight[i];
        }
        sumLeft[f + k] = left;
        sumRight[f + k] = right;
        continue;
      }
      double partialLeft[kLanes] = {};
      double partialRight[kLanes] = {};
      for (; entry < w.frameEnd[k]; ++entry) {
        const int i = w.voice[entry];
        const double c = w.argument[entry];
        const double e = w.rising[entry] ? 1.0 - c : 1.0 + c;
        const double contribution = e * 0.5 * w.sample[entry];
        partialLeft[i % kLanes] += contribution * gainLeft[i];
        partialRight[i % kLanes] += contribution * gainRight[i];
      }
      sumLeft[f + k] = Combine(partialLeft);
      sumRight[f + k] = Combine(partialRight);
    }
    f += runFrames;
  }
}
