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

// The raised-cosine envelope 1 - cos(x) while rising, 1 + cos(x) while
// falling, for 0 <= x <= pi, with cos(x) as -sin(x - pi/2) and sin(u) / u a
// Chebyshev fit in u^2 of degree 8 (within 4e-19). pi/2 is taken in two
// parts, so that u is exact to its last bit where cos is near 0: the cosine
// is within 2.2 ulp over the whole range (the library's within 0.52), in a
// few multiply-adds instead of a call. 1 - cos(x) is 1 + u * fit, so the
// sign of u picks the branch.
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
inline typename Lanes::Value FittedEnvelope(typename Lanes::Value x, typename Lanes::Mask rising) {
  using Value = typename Lanes::Value;
  const Value u = (x - Lanes::Splat(kHalfPiHigh)) - Lanes::Splat(kHalfPiLow);
  const Value w = u * u;
  Value fit = Lanes::Splat(kEnvelopeCosFit[8]);
#pragma GCC unroll 8
  for (int k = 7; k >= 0; --k) fit = Lanes::MulAdd(fit, w, Lanes::Splat(kEnvelopeCosFit[k]));
  return Lanes::Splat(1.0) + Lanes::NegateUnless(rising, u) * fit;
}

// The lane types of the three levels: one voice at a time with the
// formulas' own quotient and <cmath> cosine, four voices per AVX2 register
// and eight per AVX-512 register with FittedEnvelope and the angle's
// quotient as a product (within an ulp of it). A mask selects lanes;
// Keep(mask, a) is a where the mask is set and +0 elsewhere, Drop the
// reverse. Max and Min return b where either is NaN, as the instructions do.
struct ScalarLanes {
  static constexpr int kWidth = 1;
  using Value = double;
  using Mask = bool;
  using One = ScalarLanes;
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
  static Mask AndNot(Mask a, Mask b) { return !a && b; }
  static Value Select(Mask m, Value a, Value b) { return m ? a : b; }
  static Value Keep(Mask m, Value a) { return m ? a : 0.0; }
  static Value Drop(Mask m, Value a) { return m ? 0.0 : a; }
  static Value Max(Value a, Value b) { return a > b ? a : b; }
  static Value Min(Value a, Value b) { return a < b ? a : b; }
  static Value Angle(Value numerator, Value denominator, Value) { return kPi * numerator / denominator; }
  static Value Envelope(Value angle, Mask rising) { return rising ? 1.0 - std::cos(angle) : 1.0 + std::cos(angle); }
  // The frames at and after p (0 <= p <= length - 1), the last frame
  // standing in for the one after it, and p's fraction.
  static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    const int32_t at = static_cast<int32_t>(p);
    f = p - at;
    a = data[at];
    b = data[std::min(at + 1, length - 1)];
  }
};

// One voice at the vector levels: their formulas in scalar instructions,
// to the last bit the values of a vector lane. Cheaper than a register of
// lanes while one or two of them sound (half the time with one voice).
struct OneFittedLane : ScalarLanes {
  using One = OneFittedLane;
  static Value MulAdd(Value a, Value b, Value c) { return std::fma(a, b, c); }
  static Value NegateUnless(Mask m, Value a) { return m ? a : -a; }
  static Value Angle(Value numerator, Value, Value scale) { return numerator * scale; }
  static Value Envelope(Value angle, Mask rising) { return FittedEnvelope<OneFittedLane>(angle, rising); }
};

#define ORRINVALE_AVX2 __attribute__((target("avx2,fma")))
#define ORRINVALE_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma")))

struct Avx2Lanes {
  static constexpr int kWidth = 4;
  using Value = __m256d;
  using Mask = __m256d;  // all ones in a selected lane
  using One = OneFittedLane;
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
    return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a), _mm256_set1_pd(kLargest), _CMP_LE_OQ);
  }
  ORRINVALE_AVX2 static Mask And(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  ORRINVALE_AVX2 static Mask AndNot(Mask a, Mask b) { return _mm256_andnot_pd(a, b); }
  ORRINVALE_AVX2 static Value Select(Mask m, Value a, Value b) { return _mm256_blendv_pd(b, a, m); }
  ORRINVALE_AVX2 static Value Keep(Mask m, Value a) { return _mm256_and_pd(m, a); }
  ORRINVALE_AVX2 static Value Drop(Mask m, Value a) { return _mm256_andnot_pd(m, a); }
  ORRINVALE_AVX2 static Value Max(Value a, Value b) { return _mm256_max_pd(a, b); }
  ORRINVALE_AVX2 static Value Min(Value a, Value b) { return _mm256_min_pd(a, b); }
  ORRINVALE_AVX2 static Value MulAdd(Value a, Value b, Value c) { return _mm256_fmadd_pd(a, b, c); }
  ORRINVALE_AVX2 static Value NegateUnless(Mask m, Value a) {
    return _mm256_xor_pd(a, _mm256_andnot_pd(m, _mm256_set1_pd(-0.0)));
  }
  ORRINVALE_AVX2 static Value Angle(Value numerator, Value, Value scale) { return _mm256_mul_pd(numerator, scale); }
  ORRINVALE_AVX2 static Value Envelope(Value angle, Mask rising) { return FittedEnvelope<Avx2Lanes>(angle, rising); }
  // Both frames with one 8-byte read per voice, from `at` or, on the last
  // frame, from the one before it (there the next frame is the last). Four
  // plain reads: an AVX2 gather is slower (here 3 % in the worst case).
  ORRINVALE_AVX2 static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    const __m128i at = _mm256_cvttpd_epi32(p);
    f = _mm256_sub_pd(p, _mm256_cvtepi32_pd(at));
    if (length < 2) {
      a = _mm256_set1_pd(data[0]);
      b = a;
      return;
    }
    const __m128i pairAt = _mm_min_epi32(at, _mm_set1_epi32(length - 2));
    // Two indices (0 or more) per 64-bit move.
    const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(pairAt));
    const uint64_t second = static_cast<uint64_t>(_mm_extract_epi64(pairAt, 1));
    const auto pair = [data](uint64_t index) { return reinterpret_cast<const __m64*>(data + index); };
    const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(first & 0xFFFFFFFF)), pair(first >> 32));
    const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(second & 0xFFFFFFFF)), pair(second >> 32));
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
  using One = OneFittedLane;
  ORRINVALE_AVX512 static Value Load(const double* p) { return _mm512_load_pd(p); }
  ORRINVALE_AVX512 static void Store(double* p, Value a) { _mm512_store_pd(p, a); }
  ORRINVALE_AVX512 static Value Splat(double a) { return _mm512_set1_pd(a); }
  ORRINVALE_AVX512 static Mask LanesOf(uint64_t bits) { return static_cast<__mmask8>(bits); }
  ORRINVALE_AVX512 static uint64_t BitsOf(Mask m) { return m; }
  ORRINVALE_AVX512 static Mask Less(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  ORRINVALE_AVX512 static Mask Greater(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  ORRINVALE_AVX512 static Mask AtLeast(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  ORRINVALE_AVX512 static Mask Finite(Value a) {
    return _mm512_cmp_pd_mask(_mm512_abs_pd(a), _mm512_set1_pd(kLargest), _CMP_LE_OQ);
  }
  ORRINVALE_AVX512 static Mask And(Mask a, Mask b) { return a & b; }
  ORRINVALE_AVX512 static Mask AndNot(Mask a, Mask b) { return static_cast<Mask>(~a & b); }
  ORRINVALE_AVX512 static Value Select(Mask m, Value a, Value b) { return _mm512_mask_blend_pd(m, b, a); }
  ORRINVALE_AVX512 static Value Keep(Mask m, Value a) { return _mm512_maskz_mov_pd(m, a); }
  ORRINVALE_AVX512 static Value Drop(Mask m, Value a) { return _mm512_maskz_mov_pd(static_cast<Mask>(~m), a); }
  ORRINVALE_AVX512 static Value Max(Value a, Value b) { return _mm512_max_pd(a, b); }
  ORRINVALE_AVX512 static Value Min(Value a, Value b) { return _mm512_min_pd(a, b); }
  ORRINVALE_AVX512 static Value MulAdd(Value a, Value b, Value c) { return _mm512_fmadd_pd(a, b, c); }
  ORRINVALE_AVX512 static Value NegateUnless(Mask m, Value a) {
    return _mm512_mask_sub_pd(a, static_cast<Mask>(~m), _mm512_setzero_pd(), a);
  }
  ORRINVALE_AVX512 static Value Angle(Value numerator, Value, Value scale) { return _mm512_mul_pd(numerator, scale); }
  ORRINVALE_AVX512 static Value Envelope(Value angle, Mask rising) {
    return FittedEnvelope<Avx512Lanes>(angle, rising);
  }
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

// Up to kRunFrames frames of one group of lanes from voice i on (`bits`:
// those sounding), lane by lane as the formulas say, added into
// partialLeft[f * stride] and partialRight[f * stride] for frame f. No voice starts during a run, so
// the group's fields stay in registers through the frames, silent lanes
// masked out, until its voices have ended; endedAt[f] counts those ending
// in frame f. Returns the bits of those that ended. The formulas' e * 0.5 * s * gain is e * s * (0.5 * gain), the
// same value: halving is exact.
template <class Lanes>
inline uint64_t StepGroup(GrainVoices& v, int i, uint64_t bits, const float* data, int32_t length, int frames,
                          double* partialLeft, double* partialRight, int stride, int* endedAt) {
  using Value = typename Lanes::Value;
  const bool hasSample = data != nullptr && length > 0;
  const Value zero = Lanes::Splat(0.0);
  const Value one = Lanes::Splat(1.0);
  const Value half = Lanes::Splat(0.5);
  const Value pi = Lanes::Splat(kPi);
  const Value last = Lanes::Splat(length - 1);
  const uint64_t sounding = bits;
  auto on = Lanes::LanesOf(bits);
  const Value peak = Lanes::Load(v.peak + i);
  const Value fall = one - peak;
  const Value riseScale = pi / peak;
  const Value fallScale = pi / fall;
  const Value phaseInc = Lanes::Load(v.phaseInc + i);
  const Value span = Lanes::Load(v.span + i);
  const Value startPos = Lanes::Load(v.startPos + i);
  const Value halfGainLeft = half * Lanes::Load(v.gainLeft + i);
  const Value halfGainRight = half * Lanes::Load(v.gainRight + i);
  const auto spanned = Lanes::Greater(span, zero);
  Value phase = Lanes::Load(v.phase + i);
  for (int f = 0; f < frames; ++f) {
    const auto rising = Lanes::Less(phase, peak);
    const Value angle = Lanes::Angle(phase - Lanes::Drop(rising, peak), Lanes::Select(rising, peak, fall),
                                     Lanes::Select(rising, riseScale, fallScale));
    const Value e = Lanes::Envelope(angle, rising);
    Value s = zero;
    if (hasSample) {
      const Value pos = span * phase + startPos;
      Value a, b, fraction;
      Lanes::FramesAt(data, length, Lanes::Min(Lanes::Max(pos, zero), last), a, b, fraction);
      s = Lanes::Keep(Lanes::And(spanned, Lanes::Finite(pos)), a * (one - fraction) + b * fraction);
    }
    const Value es = e * s;
    // A silent lane adds +0, which changes no sum.
    double* left = partialLeft + f * stride;
    double* right = partialRight + f * stride;
    Lanes::Store(left, Lanes::Load(left) + Lanes::Keep(on, es * halfGainLeft));
    Lanes::Store(right, Lanes::Load(right) + Lanes::Keep(on, es * halfGainRight));
    const Value stepped = phase + phaseInc;
    phase = Lanes::Select(on, stepped, phase);
    const auto done = Lanes::And(on, Lanes::AtLeast(stepped, one));
    const uint64_t endsNow = Lanes::BitsOf(done);
    if (endsNow != 0) {
      on = Lanes::AndNot(done, on);
      bits &= ~endsNow;
      endedAt[f] += std::popcount(endsNow);
      if (bits == 0) break;
    }
  }
  Lanes::Store(v.phase + i, phase);
  return sounding & ~bits;
}

// Up to kRunFrames frames of every sounding voice: the groups of lanes with
// a sounding voice in index order, a group with one or two of them voice by
// voice, into eight partial sums per frame (voice i into sum i mod 8). With
// one or two voices the others stay +0 and adding them changes nothing, so
// the voices add straight into the frame's sum: 0 + a + b in index order.
constexpr int kRunFrames = 64;

template <class Lanes>
inline void StepRun(GrainVoices& v, const float* data, int32_t length, int frames, double* sumLeft,
                    double* sumRight, int* sounding) {
  constexpr int kWidth = Lanes::kWidth;
  constexpr uint64_t kGroup = (uint64_t{1} << kWidth) - 1;
  const uint64_t activeBefore = v.active;
  const bool few = std::popcount(activeBefore) <= 2;
  alignas(64) double partialLeft[kRunFrames * kSums];
  alignas(64) double partialRight[kRunFrames * kSums];
  double* left = few ? sumLeft : partialLeft;
  double* right = few ? sumRight : partialRight;
  const int stride = few ? 1 : kSums;
  int endedAt[kRunFrames];
  for (int k = 0; k < frames * stride; ++k) left[k] = right[k] = 0.0;
  for (int f = 0; f < frames; ++f) endedAt[f] = 0;
  uint64_t ended = 0;
  for (uint64_t rest = activeBefore; rest != 0;) {
    const int i = std::countr_zero(rest) / kWidth * kWidth;
    const uint64_t bits = (rest >> i) & kGroup;
    rest &= ~(kGroup << i);
    const int slot = few ? 0 : i % kSums;
    if (std::popcount(bits) <= 2) {
      for (uint64_t voices = bits; voices != 0; voices &= voices - 1) {
        const int voice = std::countr_zero(voices);
        ended |= StepGroup<typename Lanes::One>(v, i + voice, 1, data, length, frames, left + slot + (few ? 0 : voice),
                                                right + slot + (few ? 0 : voice), stride, endedAt)
                 << (i + voice);
      }
    } else {
      ended |= StepGroup<Lanes>(v, i, bits, data, length, frames, left + slot, right + slot, stride, endedAt) << i;
    }
  }
  int count = std::popcount(activeBefore);
  for (int f = 0; f < frames; ++f) {
    sounding[f] = count;
    count -= endedAt[f];
    if (!few) {
      sumLeft[f] = Combine(partialLeft + f * kSums);
      sumRight[f] = Combine(partialRight + f * kSums);
    }
  }
  v.active = activeBefore & ~ended;
}

template <class Lanes>
inline void StepFrames(GrainVoices& v, const float* data, int32_t length, int frames, double* sumLeft,
                       double* sumRight, int* sounding) {
  for (int f = 0; f < frames; f += kRunFrames) {
    StepRun<Lanes>(v, data, length, std::min(kRunFrames, frames - f), sumLeft + f, sumRight + f, sounding + f);
  }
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
