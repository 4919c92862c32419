#include "synth/grain_voices.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "synth/vector_math.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kCount = GrainVoices::kCount;
constexpr int kSums = 8;
constexpr double kLargest = 1.7976931348623157e308;

inline double Combine(const double partial[kSums]) {
  return ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
         ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

// cos(x) for 0 <= x <= pi, the envelope's argument, as -sin(x - pi/2) with
// sin(u) / u a Chebyshev fit in u^2 of degree 8 (within 4e-19). pi/2 is
// taken in two parts, so that u is exact to its last bit where cos is near 0:
// within 1 ulp of cos over the whole range, in a few multiply-adds instead
// of a call.
// The templates over lanes are only ever inlined into a function built for
// the lanes' processor, so the compiler's note on passing vectors without
// AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

constexpr double kHalfPiHigh = 1.5707963267948966;
constexpr double kHalfPiLow = 6.123233995736766e-17;
constexpr double kEnvelopeCosFit[9] = {1.0,
                                       -0.16666666666666666,
                                       0.008333333333333186,
                                       -0.00019841269841208207,
                                       2.755731921114858e-06,
                                       -2.5052106882985918e-08,
                                       1.6058940487611267e-10,
                                       -7.643016120795302e-13,
                                       2.721462224407809e-15};

template <class Lanes>
inline typename Lanes::Value FittedCos(typename Lanes::Value x) {
  using Value = typename Lanes::Value;
  const Value u = (x - Lanes::Splat(kHalfPiHigh)) - Lanes::Splat(kHalfPiLow);
  const Value w = u * u;
  Value fit = Lanes::Splat(kEnvelopeCosFit[8]);
  for (int k = 7; k >= 0; --k) fit = Lanes::MulAdd(fit, w, Lanes::Splat(kEnvelopeCosFit[k]));
  return (Lanes::Splat(0.0) - u) * fit;
}

// The lane types of the three levels: one voice at a time (the formulas'
// own <cmath> cosine), four voices per AVX2 register, eight per AVX-512
// register (both with FittedCos). A mask selects lanes; Keep(mask, a) is a
// where the mask is set and +0 elsewhere.
struct ScalarLanes {
  static constexpr int kWidth = 1;
  using Value = double;
  using Mask = bool;
  static Value Load(const double* p) { return *p; }
  static void Store(double* p, Value a) { *p = a; }
  static Value Splat(double a) { return a; }
  static Mask LanesOf(uint64_t bits) { return (bits & 1) != 0; }
  static uint64_t BitsOf(Mask m) { return m ? 1 : 0; }
  static Mask Less(Value a, Value b) { return a < b; }
  static Mask Greater(Value a, Value b) { return a > b; }
  static Mask AtLeast(Value a, Value b) { return a >= b; }
  static Mask Finite(Value a) { return std::fabs(a) <= kLargest; }
  static Mask And(Mask a, Mask b) { return a && b; }
  static Value Select(Mask m, Value a, Value b) { return m ? a : b; }
  static Value Keep(Mask m, Value a) { return m ? a : 0.0; }
  static Value Max(Value a, Value b) { return a < b ? b : a; }
  static Value Min(Value a, Value b) { return a > b ? b : a; }
  static Value EnvelopeCos(Value x) { return std::cos(x); }
  // The frames at and after p (0 <= p <= length - 1), the last frame
  // standing in for the one after it, and p's fraction.
  static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    const int32_t at = static_cast<int32_t>(p);
    f = p - at;
    a = data[at];
    b = data[std::min(at + 1, length - 1)];
  }
};

#define ORRINVALE_AVX2 __attribute__((target("avx2,fma")))
#define ORRINVALE_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma")))

struct Avx2Lanes {
  static constexpr int kWidth = 4;
  using Value = __m256d;
  using Mask = __m256d;  // all ones in a selected lane
  ORRINVALE_AVX2 static Value Load(const double* p) { return _mm256_load_pd(p); }
  ORRINVALE_AVX2 static void Store(double* p, Value a) { _mm256_store_pd(p, a); }
  ORRINVALE_AVX2 static Value Splat(double a) { return _mm256_set1_pd(a); }
  ORRINVALE_AVX2 static Mask LanesOf(uint64_t bits) {
    const __m256i laneBits = _mm256_setr_epi64x(1, 2, 4, 8);
    const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(static_cast<int64_t>(bits)), laneBits);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, laneBits));
  }
  ORRINVALE_AVX2 static uint64_t BitsOf(Mask m) { return static_cast<uint64_t>(_mm256_movemask_pd(m)); }
  ORRINVALE_AVX2 static Mask Less(Value a, Value b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  ORRINVALE_AVX2 static Mask Greater(Value a, Value b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  ORRINVALE_AVX2 static Mask AtLeast(Value a, Value b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  ORRINVALE_AVX2 static Mask Finite(Value a) {
    const Value signless = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    return _mm256_cmp_pd(_mm256_and_pd(a, signless), _mm256_set1_pd(kLargest), _CMP_LE_OQ);
  }
  ORRINVALE_AVX2 static Mask And(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  ORRINVALE_AVX2 static Value Select(Mask m, Value a, Value b) { return _mm256_blendv_pd(b, a, m); }
  ORRINVALE_AVX2 static Value Keep(Mask m, Value a) { return _mm256_and_pd(m, a); }
  // max and min differ from the comparisons only in the sign of a zero,
  // which reads the same frame.
  ORRINVALE_AVX2 static Value Max(Value a, Value b) { return _mm256_max_pd(a, b); }
  ORRINVALE_AVX2 static Value Min(Value a, Value b) { return _mm256_min_pd(a, b); }
  ORRINVALE_AVX2 static Value MulAdd(Value a, Value b, Value c) { return _mm256_fmadd_pd(a, b, c); }
  ORRINVALE_AVX2 static Value EnvelopeCos(Value x) { return FittedCos<Avx2Lanes>(x); }
  // Both frames with one 8-byte read per voice, from `at` or, on the last
  // frame, from the one before it (there the next frame is the last). Four
  // plain reads: an AVX2 gather is slower on the processors measured.
  ORRINVALE_AVX2 static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    const __m128i at = _mm256_cvttpd_epi32(p);
    f = _mm256_sub_pd(p, _mm256_cvtepi32_pd(at));
    if (length < 2) {
      a = _mm256_set1_pd(data[0]);
      b = a;
      return;
    }
    const __m128i pairAt = _mm_min_epi32(at, _mm_set1_epi32(length - 2));
    alignas(16) int32_t from[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(from), pairAt);
    const auto pair = [data](int32_t index) { return reinterpret_cast<const __m64*>(data + index); };
    const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(from[0])), pair(from[1]));
    const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(from[2])), pair(from[3]));
    const __m128 firsts = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 seconds = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 onLast = _mm_castsi128_ps(_mm_cmpgt_epi32(at, pairAt));
    a = _mm256_cvtps_pd(_mm_blendv_ps(firsts, seconds, onLast));
    b = _mm256_cvtps_pd(seconds);
  }
};

// GCC 12 takes the undefined pass-through lanes inside its own AVX-512
// intrinsics for uninitialized values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
struct Avx512Lanes {
  static constexpr int kWidth = 8;
  using Value = __m512d;
  using Mask = __mmask8;
  ORRINVALE_AVX512 static Value Load(const double* p) { return _mm512_load_pd(p); }
  ORRINVALE_AVX512 static void Store(double* p, Value a) { _mm512_store_pd(p, a); }
  ORRINVALE_AVX512 static Value Splat(double a) { return _mm512_set1_pd(a); }
  ORRINVALE_AVX512 static Mask LanesOf(uint64_t bits) { return static_cast<__mmask8>(bits); }
  ORRINVALE_AVX512 static uint64_t BitsOf(Mask m) { return m; }
  ORRINVALE_AVX512 static Mask Less(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  ORRINVALE_AVX512 static Mask Greater(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  ORRINVALE_AVX512 static Mask AtLeast(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  ORRINVALE_AVX512 static Mask Finite(Value a) {
    const Value signless = _mm512_castsi512_pd(_mm512_set1_epi64(0x7FFFFFFFFFFFFFFF));
    return _mm512_cmp_pd_mask(_mm512_and_pd(a, signless), _mm512_set1_pd(kLargest), _CMP_LE_OQ);
  }
  ORRINVALE_AVX512 static Mask And(Mask a, Mask b) { return a & b; }
  ORRINVALE_AVX512 static Value Select(Mask m, Value a, Value b) { return _mm512_mask_blend_pd(m, b, a); }
  ORRINVALE_AVX512 static Value Keep(Mask m, Value a) { return _mm512_maskz_mov_pd(m, a); }
  ORRINVALE_AVX512 static Value Max(Value a, Value b) { return _mm512_max_pd(a, b); }
  ORRINVALE_AVX512 static Value Min(Value a, Value b) { return _mm512_min_pd(a, b); }
  ORRINVALE_AVX512 static Value MulAdd(Value a, Value b, Value c) { return _mm512_fmadd_pd(a, b, c); }
  ORRINVALE_AVX512 static Value EnvelopeCos(Value x) { return FittedCos<Avx512Lanes>(x); }
  // Both frames with one 8-byte gather per voice, as at AVX2.
  ORRINVALE_AVX512 static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    const __m256i at = _mm512_cvttpd_epi32(p);
    f = _mm512_sub_pd(p, _mm512_cvtepi32_pd(at));
    if (length < 2) {
      a = _mm512_set1_pd(data[0]);
      b = a;
      return;
    }
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i odds = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i pairAt = _mm256_min_epi32(at, _mm256_set1_epi32(length - 2));
    const __m512i pairs = _mm512_i32gather_epi64(pairAt, data, 4);
    const __m256 firsts = _mm512_castps512_ps256(_mm512_permutexvar_ps(evens, _mm512_castsi512_ps(pairs)));
    const __m256 seconds = _mm512_castps512_ps256(_mm512_permutexvar_ps(odds, _mm512_castsi512_ps(pairs)));
    const __mmask8 onLast = _mm256_cmpgt_epi32_mask(at, pairAt);
    a = _mm512_cvtps_pd(_mm256_mask_blend_ps(onLast, firsts, seconds));
    b = _mm512_cvtps_pd(seconds);
  }
};
#pragma GCC diagnostic pop

// One frame of every sounding voice, lane by lane as the formulas say; only
// groups of lanes with a sounding voice are computed, and in them the silent
// lanes are masked out. Voice i adds into partial sum i mod 8.
template <class Lanes>
inline int StepFrame(GrainVoices& v, const float* data, int32_t length, double& sumLeft, double& sumRight) {
  using Value = typename Lanes::Value;
  constexpr int kWidth = Lanes::kWidth;
  constexpr int kParts = kSums / kWidth;
  constexpr uint64_t kGroup = (uint64_t{1} << kWidth) - 1;
  const bool hasSample = data != nullptr && length > 0;
  const uint64_t activeBefore = v.active;
  const Value zero = Lanes::Splat(0.0);
  const Value one = Lanes::Splat(1.0);
  const Value half = Lanes::Splat(0.5);
  const Value pi = Lanes::Splat(kPi);
  const Value last = Lanes::Splat(length - 1);
  Value partialLeft[kParts];
  Value partialRight[kParts];
  for (int k = 0; k < kParts; ++k) partialLeft[k] = partialRight[k] = zero;
  uint64_t ended = 0;

  for (uint64_t rest = activeBefore; rest != 0;) {
    const int i = std::countr_zero(rest) / kWidth * kWidth;
    rest &= ~(kGroup << i);
    const auto on = Lanes::LanesOf(activeBefore >> i);
    const Value phase = Lanes::Load(v.phase + i);
    const Value peak = Lanes::Load(v.peak + i);
    const auto rising = Lanes::Less(phase, peak);
    const Value numerator = Lanes::Select(rising, phase, phase - peak);
    const Value denominator = Lanes::Select(rising, peak, one - peak);
    const Value c = Lanes::EnvelopeCos(pi * numerator / denominator);

    Value s = zero;
    if (hasSample) {
      const Value span = Lanes::Load(v.span + i);
      const Value pos = span * phase + Lanes::Load(v.startPos + i);
      const auto readable = Lanes::And(Lanes::Greater(span, zero), Lanes::Finite(pos));
      const Value p = Lanes::Min(Lanes::Max(Lanes::Keep(readable, pos), zero), last);
      Value a, b, f;
      Lanes::FramesAt(data, length, p, a, b, f);
      s = Lanes::Keep(readable, a * (one - f) + b * f);
    }

    const Value e = Lanes::Select(rising, one - c, one + c);
    const Value stepped = phase + Lanes::Load(v.phaseInc + i);
    Lanes::Store(v.phase + i, Lanes::Select(on, stepped, phase));
    const Value w = e * half * s;
    // A silent lane adds +0, which changes no sum.
    const int part = (i / kWidth) % kParts;
    partialLeft[part] = partialLeft[part] + Lanes::Keep(on, w * Lanes::Load(v.gainLeft + i));
    partialRight[part] = partialRight[part] + Lanes::Keep(on, w * Lanes::Load(v.gainRight + i));
    ended |= Lanes::BitsOf(Lanes::AtLeast(stepped, one)) << i;
  }
  v.active = activeBefore & ~ended;
  alignas(64) double left[kSums];
  alignas(64) double right[kSums];
  for (int k = 0; k < kParts; ++k) {
    Lanes::Store(left + k * kWidth, partialLeft[k]);
    Lanes::Store(right + k * kWidth, partialRight[k]);
  }
  sumLeft = Combine(left);
  sumRight = Combine(right);
  return std::popcount(activeBefore);
}

template <class Lanes>
inline void StepFrames(GrainVoices& v, const float* data, int32_t length, int frames, double* sumLeft,
                       double* sumRight, int* sounding) {
  for (int f = 0; f < frames; ++f) sounding[f] = StepFrame<Lanes>(v, data, length, sumLeft[f], sumRight[f]);
}

#pragma GCC diagnostic pop

__attribute__((flatten)) void StepFramesScalar(GrainVoices& v, const float* data, int32_t length, int frames,
                                               double* sumLeft, double* sumRight, int* sounding) {
  StepFrames<ScalarLanes>(v, data, length, frames, sumLeft, sumRight, sounding);
}

ORRINVALE_AVX2 __attribute__((flatten)) void StepFramesAvx2(GrainVoices& v, const float* data, int32_t length,
                                                            int frames, double* sumLeft, double* sumRight,
                                                            int* sounding) {
  StepFrames<Avx2Lanes>(v, data, length, frames, sumLeft, sumRight, sounding);
}

ORRINVALE_AVX512 __attribute__((flatten)) void StepFramesAvx512(GrainVoices& v, const float* data, int32_t length,
                                                                int frames, double* sumLeft, double* sumRight,
                                                                int* sounding) {
  StepFrames<Avx512Lanes>(v, data, length, frames, sumLeft, sumRight, sounding);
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
}

int GrainVoices::FirstFree() const { return active == ~uint64_t{0} ? -1 : std::countr_one(active); }

int GrainVoices::Sounding() const { return std::popcount(active); }

int GrainVoices::RenderFrame(const float* data, int32_t length, double& sumLeft, double& sumRight) {
  int sounding = 0;
  RenderFrames(data, length, 1, &sumLeft, &sumRight, &sounding);
  return sounding;
}

void GrainVoices::RenderFrames(const float* data, int32_t length, int frames, double* sumLeft, double* sumRight,
                               int* sounding) {
  switch (ActiveVectorMathLevel()) {
    case VectorMathLevel::kAvx512:
      return StepFramesAvx512(*this, data, length, frames, sumLeft, sumRight, sounding);
    case VectorMathLevel::kAvx2:
      return StepFramesAvx2(*this, data, length, frames, sumLeft, sumRight, sounding);
    case VectorMathLevel::kScalar:
      break;
  }
  StepFramesScalar(*this, data, length, frames, sumLeft, sumRight, sounding);
}
