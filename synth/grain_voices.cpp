/*
 * Keeps the grain voices' state as parallel arrays and renders runs of frames over all of them at
 * one of three vector levels. The stepping code in grain_step.inc is included once per level, each
 * time in its own namespace and with its own target attribute, and is written against a lane type
 * that supplies loads, masks, arithmetic, the envelope and the sample lookup. RenderFrames picks
 * the level on each call and hands the whole object to that level's StepFrames; RenderFrame is a
 * run of one. Get, Set, FirstFree and Sounding work on the same arrays and the `active` bit word,
 * so a voice changed through Set is what the next run sees.
 */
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
// A multiple of every lane width below (1, 4 and 8), so whole registers map onto the partial sums
// at each level.
constexpr int kSums = 8;
// The largest finite double. A magnitude compared with <= against it is false for both infinity
// and NaN, so the Finite methods need a single comparison.
constexpr double kLargest = 1.7976931348623157e308;
constexpr int kRunFrames = 64;

// The brackets are part of the result, since floating-point addition is not associative. With
// partials 1e16, 1, -1e16, 1 and four zeros, the pairs round to 1e16 and -1e16 and the total is 0,
// while adding from left to right would give 1.
inline double Combine(const double partial[kSums]) {
  return ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
         ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

// FittedEnvelope's pi/2 in two parts and its fit (grain_step.inc).
constexpr double kHalfPiHigh = 1.5707963267948966;
// Less than half a unit in the last place of kHalfPiHigh, so adding the two constants directly
// just gives kHalfPiHigh again. The low part has an effect only if it is applied after the high
// part has been subtracted or cancelled.
constexpr double kHalfPiLow = 6.123233995736766e-17;
// Lowest power first. The values lie next to the series of sin(y)/y in powers of y squared: 1,
// -1/6, 1/120, -1/5040. With y = pi/2 - angle, sin(y) is the cosine of the angle.
constexpr double kEnvelopeCosFit[9] = {1.0,
                                       -0.16666666666666666,
                                       0.008333333333333186,
                                       -0.00019841269841208207,
                                       2.755731921114858e-06,
                                       -2.5052106882985918e-08,
                                       1.6058940487611267e-10,
                                       -7.643016120795302e-13,
                                       2.721462224407809e-15};

// The lane types of the three levels: one voice at a time with the
// formulas' own quotient and <cmath> cosine, four voices per AVX2 register
// and eight per AVX-512 register with FittedEnvelope and the angle's
// quotient as a product (within an ulp of it). A mask selects lanes;
// Keep(mask, a) is a where the mask is set and +0 elsewhere, Drop the
// reverse. LoadFirst and StoreFirst touch the first `count` lanes' doubles
// only (1 <= count <= width). Max and Min return b where either is NaN, as
// the instructions do.
struct ScalarLanes {
  static constexpr int kWidth = 1;
  using Value = double;
  using Mask = bool;
  static Value Load(const double* p) { return *p; }
  static void Store(double* p, Value a) { *p = a; }
  // The count can be ignored here, because with a width of 1 the only permitted count is 1.
  static Value LoadFirst(const double* p, int) { return *p; }
  static void StoreFirst(double* p, int, Value a) { *p = a; }
  static Value Splat(double a) { return a; }
  static Mask LanesOf(uint64_t bits) { return (bits & 1) != 0; }
  static uint64_t BitsOf(Mask m) { return m ? 1 : 0; }
  // This and the other comparisons are false when either side is NaN, which the ordered (_OQ)
  // predicates of the vector levels match.
  static Mask Less(Value a, Value b) { return a < b; }
  static Mask Greater(Value a, Value b) { return a > b; }
  static Mask AtLeast(Value a, Value b) { return a >= b; }
  static Mask Finite(Value a) { return std::fabs(a) <= kLargest; }
  static Mask And(Mask a, Mask b) { return a && b; }
  // The first operand is the inverted one, as in the and-not instructions: AndNot(true, true) is
  // false and AndNot(false, true) is true.
  static Mask AndNot(Mask a, Mask b) { return !a && b; }
  static Value Select(Mask m, Value a, Value b) { return m ? a : b; }
  static Value Keep(Mask m, Value a) { return m ? a : 0.0; }
  static Value Drop(Mask m, Value a) { return m ? 0.0 : a; }
  // Written out because std::max would return its first argument when either is NaN. Swapping the
  // operands changes the result for NaN and for zeros of opposite sign.
  static Value Max(Value a, Value b) { return a > b ? a : b; }
  static Value Min(Value a, Value b) { return a < b ? a : b; }
  // The scalar level divides and ignores the third argument, while the vector levels multiply by
  // it and ignore the denominator. A caller must therefore pass both, with the scale equal to pi /
  // denominator.
  static Value Angle(Value numerator, Value denominator, Value) { return kPi * numerator / denominator; }
  // Twice the envelope, from 0 to 2. Over angles 0 to pi the rising side climbs from 0 to 2 and
  // the falling side drops from 2 to 0, so they meet at the peak when the falling angle starts
  // from 0.
  static Value Envelope(Value angle, Mask rising) { return rising ? 1.0 - std::cos(angle) : 1.0 + std::cos(angle); }
  // The frames at and after p (0 <= p <= length - 1), the last frame
  // standing in for the one after it, and p's fraction.
  static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    // Truncation equals rounding down because p is not negative. For p = 2.75 this gives at = 2
    // and f = 0.75, with data[2] and data[3] as the frames; if length is 3, data[2] serves as
    // both.
    const int32_t at = static_cast<int32_t>(p);
    f = p - at;
    a = data[at];
    b = data[std::min(at + 1, length - 1)];
  }
};

namespace scalar_level {
#define ORRINVALE_STEP_TARGET
#include "synth/grain_step.inc"
#undef ORRINVALE_STEP_TARGET
}  // namespace scalar_level

namespace avx2_level {
// Lets these functions use AVX2 and FMA while the rest of the file keeps the build's baseline.
// Every method below carries it, since GCC refuses to inline an intrinsic into a function whose
// target lacks the instruction set.
#define ORRINVALE_STEP_TARGET __attribute__((target("avx2,fma,popcnt")))
#include "synth/grain_step.inc"

struct Avx2Lanes {
  static constexpr int kWidth = 4;
  using Value = __m256d;
  using Mask = __m256d;  // all ones in a selected lane
  // Needs a 32-byte aligned address and may fault otherwise. The voice arrays are aligned to 64
  // bytes, so any index that is a multiple of 4 qualifies.
  ORRINVALE_STEP_TARGET static Value Load(const double* p) { return _mm256_load_pd(p); }
  ORRINVALE_STEP_TARGET static void Store(double* p, Value a) { _mm256_store_pd(p, a); }
  // A count of 3 gives bits 0b111, so lanes 0 to 2 are read and lane 3 becomes +0 without its
  // memory being touched. No alignment is required.
  ORRINVALE_STEP_TARGET static Value LoadFirst(const double* p, int count) {
    return _mm256_maskload_pd(p, _mm256_castpd_si256(LanesOf((uint64_t{1} << count) - 1)));
  }
  ORRINVALE_STEP_TARGET static void StoreFirst(double* p, int count, Value a) {
    _mm256_maskstore_pd(p, _mm256_castpd_si256(LanesOf((uint64_t{1} << count) - 1)), a);
  }
  ORRINVALE_STEP_TARGET static Value Splat(double a) { return _mm256_set1_pd(a); }
  // Each lane tests its own bit. For bits = 0b0101 the AND leaves 1, 0, 4, 0, and comparing with
  // 1, 2, 4, 8 sets lanes 0 and 2 to all ones. Bits above the fourth are ignored.
  ORRINVALE_STEP_TARGET static Mask LanesOf(uint64_t bits) {
    const __m256i laneBits = _mm256_setr_epi64x(1, 2, 4, 8);
    const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(static_cast<int64_t>(bits)), laneBits);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, laneBits));
  }
  ORRINVALE_STEP_TARGET static uint64_t BitsOf(Mask m) { return static_cast<uint64_t>(_mm256_movemask_pd(m)); }
  ORRINVALE_STEP_TARGET static Mask Less(Value a, Value b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  ORRINVALE_STEP_TARGET static Mask Greater(Value a, Value b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  ORRINVALE_STEP_TARGET static Mask AtLeast(Value a, Value b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  // The and-not with -0.0 clears just the sign bit, which gives the absolute value.
  ORRINVALE_STEP_TARGET static Mask Finite(Value a) {
    return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a), _mm256_set1_pd(kLargest), _CMP_LE_OQ);
  }
  ORRINVALE_STEP_TARGET static Mask And(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  ORRINVALE_STEP_TARGET static Mask AndNot(Mask a, Mask b) { return _mm256_andnot_pd(a, b); }
  // The blend takes its second operand where the mask is set, hence b before a.
  ORRINVALE_STEP_TARGET static Value Select(Mask m, Value a, Value b) { return _mm256_blendv_pd(b, a, m); }
  ORRINVALE_STEP_TARGET static Value Keep(Mask m, Value a) { return _mm256_and_pd(m, a); }
  ORRINVALE_STEP_TARGET static Value Drop(Mask m, Value a) { return _mm256_andnot_pd(m, a); }
  ORRINVALE_STEP_TARGET static Value Max(Value a, Value b) { return _mm256_max_pd(a, b); }
  ORRINVALE_STEP_TARGET static Value Min(Value a, Value b) { return _mm256_min_pd(a, b); }
  ORRINVALE_STEP_TARGET static Value MulAdd(Value a, Value b, Value c) { return _mm256_fmadd_pd(a, b, c); }
  // Flips the sign bit in the lanes where the mask is clear: 3 becomes -3 there and stays 3 where
  // it is set.
  ORRINVALE_STEP_TARGET static Value NegateUnless(Mask m, Value a) {
    return _mm256_xor_pd(a, _mm256_andnot_pd(m, _mm256_set1_pd(-0.0)));
  }
  ORRINVALE_STEP_TARGET static Value Angle(Value numerator, Value, Value scale) {
    return _mm256_mul_pd(numerator, scale);
  }
  ORRINVALE_STEP_TARGET static Value Envelope(Value angle, Mask rising) {
    return FittedEnvelope<Avx2Lanes>(angle, rising);
  }
  // Both frames with one 8-byte read per voice, from `at` or, on the last
  // frame, from the one before it (there the next frame is the last). Four
  // plain reads: an AVX2 gather is slower (here 3 % in the worst case).
  ORRINVALE_STEP_TARGET static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    const __m128i at = _mm256_cvttpd_epi32(p);
    f = _mm256_sub_pd(p, _mm256_cvtepi32_pd(at));
    // With a single frame, length - 2 would be -1 and the pair read below would start before the
    // data. The sample must still hold at least one frame.
    if (length < 2) {
      a = _mm256_set1_pd(data[0]);
      b = a;
      return;
    }
    // Keeps the pair inside the sample. With length 10, position 8 reads frames 8 and 9 directly,
    // while position 9 is moved back to 8 and corrected by onLast below.
    const __m128i pairAt = _mm_min_epi32(at, _mm_set1_epi32(length - 2));
    // Two indices (0 or more) per 64-bit move.
    const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(pairAt));
    const uint64_t second = static_cast<uint64_t>(_mm_extract_epi64(pairAt, 1));
    // The __m64 type is only what the load intrinsics take for an 8-byte half; the address needs
    // no 8-byte alignment, so odd indices work.
    const auto pair = [data](uint64_t index) { return reinterpret_cast<const __m64*>(data + index); };
    const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(first & 0xFFFFFFFF)), pair(first >> 32));
    const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(second & 0xFFFFFFFF)), pair(second >> 32));
    // For pair starts 5, 9, 2, 7, low holds frames 5, 6, 9, 10 and high holds 2, 3, 7, 8. The even
    // elements give 5, 9, 2, 7 and the odd ones 6, 10, 3, 8, both in voice order.
    const __m128 firsts = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 seconds = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    // Set only where the minimum moved the index back, which means the voice stands on the last
    // frame and its own frame is the second of the pair.
    const __m128 onLast = _mm_castsi128_ps(_mm_cmpgt_epi32(at, pairAt));
    a = _mm256_cvtps_pd(_mm_blendv_ps(firsts, seconds, onLast));
    b = _mm256_cvtps_pd(seconds);
  }
};

#undef ORRINVALE_STEP_TARGET
}  // namespace avx2_level

namespace avx512_level {
// AVX512VL is needed for the masked 256-bit operations in FramesAt, which compare and blend eight
// narrow elements.
#define ORRINVALE_STEP_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,popcnt")))
#include "synth/grain_step.inc"

// GCC 12 takes the undefined pass-through lanes inside its own AVX-512
// intrinsics for uninitialized values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
struct Avx512Lanes {
  static constexpr int kWidth = 8;
  using Value = __m512d;
  using Mask = __mmask8;
  // Needs 64-byte alignment, which is why the voice arrays have it, and an index that is a
  // multiple of 8.
  ORRINVALE_STEP_TARGET static Value Load(const double* p) { return _mm512_load_pd(p); }
  ORRINVALE_STEP_TARGET static void Store(double* p, Value a) { _mm512_store_pd(p, a); }
  ORRINVALE_STEP_TARGET static Value LoadFirst(const double* p, int count) {
    return _mm512_maskz_loadu_pd(LanesOf((uint64_t{1} << count) - 1), p);
  }
  ORRINVALE_STEP_TARGET static void StoreFirst(double* p, int count, Value a) {
    _mm512_mask_storeu_pd(p, LanesOf((uint64_t{1} << count) - 1), a);
  }
  ORRINVALE_STEP_TARGET static Value Splat(double a) { return _mm512_set1_pd(a); }
  // The cast keeps the low eight bits, so a 64-bit voice word shifted right by 24 selects voices
  // 24 to 31.
  ORRINVALE_STEP_TARGET static Mask LanesOf(uint64_t bits) { return static_cast<__mmask8>(bits); }
  ORRINVALE_STEP_TARGET static uint64_t BitsOf(Mask m) { return m; }
  ORRINVALE_STEP_TARGET static Mask Less(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  ORRINVALE_STEP_TARGET static Mask Greater(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  ORRINVALE_STEP_TARGET static Mask AtLeast(Value a, Value b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  ORRINVALE_STEP_TARGET static Mask Finite(Value a) {
    return _mm512_cmp_pd_mask(_mm512_abs_pd(a), _mm512_set1_pd(kLargest), _CMP_LE_OQ);
  }
  ORRINVALE_STEP_TARGET static Mask And(Mask a, Mask b) { return a & b; }
  // The complement is computed as an int with its upper bits set, and the cast brings it back to
  // eight lanes: a = 0x0F and b = 0x3C give 0x30.
  ORRINVALE_STEP_TARGET static Mask AndNot(Mask a, Mask b) { return static_cast<Mask>(~a & b); }
  ORRINVALE_STEP_TARGET static Value Select(Mask m, Value a, Value b) { return _mm512_mask_blend_pd(m, b, a); }
  ORRINVALE_STEP_TARGET static Value Keep(Mask m, Value a) { return _mm512_maskz_mov_pd(m, a); }
  ORRINVALE_STEP_TARGET static Value Drop(Mask m, Value a) { return _mm512_maskz_mov_pd(static_cast<Mask>(~m), a); }
  ORRINVALE_STEP_TARGET static Value Max(Value a, Value b) { return _mm512_max_pd(a, b); }
  ORRINVALE_STEP_TARGET static Value Min(Value a, Value b) { return _mm512_min_pd(a, b); }
  ORRINVALE_STEP_TARGET static Value MulAdd(Value a, Value b, Value c) { return _mm512_fmadd_pd(a, b, c); }
  ORRINVALE_STEP_TARGET static Value NegateUnless(Mask m, Value a) {
    // Lanes with the mask set pass a through; the others compute 0 - a.
    return _mm512_mask_sub_pd(a, static_cast<Mask>(~m), _mm512_setzero_pd(), a);
  }
  ORRINVALE_STEP_TARGET static Value Angle(Value numerator, Value, Value scale) {
    return _mm512_mul_pd(numerator, scale);
  }
  ORRINVALE_STEP_TARGET static Value Envelope(Value angle, Mask rising) {
    return FittedEnvelope<Avx512Lanes>(angle, rising);
  }
  // Both frames with one 8-byte gather per voice, as at AVX2.
  ORRINVALE_STEP_TARGET static void FramesAt(const float* data, int32_t length, Value p, Value& a, Value& b, Value& f) {
    const __m256i at = _mm512_cvttpd_epi32(p);
    f = _mm512_sub_pd(p, _mm512_cvtepi32_pd(at));
    if (length < 2) {
      a = _mm512_set1_pd(data[0]);
      b = a;
      return;
    }
    // Picks the first float of each gathered pair. The upper eight indices are fillers, since the
    // cast below keeps just the low 256 bits.
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i odds = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i pairAt = _mm256_min_epi32(at, _mm256_set1_epi32(length - 2));
    // The scale of 4 makes the indices count floats, while each element fetched is 8 bytes wide,
    // so index k brings in data[k] and data[k + 1].
    const __m512i pairs = _mm512_i32gather_epi64(pairAt, data, 4);
    const __m256 firsts = _mm512_castps512_ps256(_mm512_permutexvar_ps(evens, _mm512_castsi512_ps(pairs)));
    const __m256 seconds = _mm512_castps512_ps256(_mm512_permutexvar_ps(odds, _mm512_castsi512_ps(pairs)));
    const __mmask8 onLast = _mm256_cmpgt_epi32_mask(at, pairAt);
    a = _mm512_cvtps_pd(_mm256_mask_blend_ps(onLast, firsts, seconds));
    b = _mm512_cvtps_pd(seconds);
  }
};
#pragma GCC diagnostic pop

#undef ORRINVALE_STEP_TARGET
}  // namespace avx512_level

}  // namespace

// The arrays have no initializers of their own, so this gives every field a defined value before
// Get can copy it, including the start position that a grain started without a sample keeps.
GrainVoices::GrainVoices() {
  const Grain idle;
  for (int i = 0; i < kCount; ++i) Set(i, idle);
}

// Returns a copy, so changes to it reach the voice only through Set. The index must be 0 to 63,
// because it is used both as an array index and as a shift count.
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
  // The one has to be 64 bits wide: shifting a plain int by, say, 40 would be undefined.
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

// The count of trailing ones is the index of the lowest clear bit: 0b10111 gives 3. With all 64
// bits set it would be 64, one past the arrays, so that case is answered with -1 first.
int GrainVoices::FirstFree() const { return active == ~uint64_t{0} ? -1 : std::countr_one(active); }

int GrainVoices::Sounding() const { return std::popcount(active); }

// Passes the addresses of the two sums and a local count as arrays of length one, so single frames
// and runs share one path.
int GrainVoices::RenderFrame(const float* data, int32_t length, double& sumLeft, double& sumRight) {
  int sounding = 0;
  RenderFrames(data, length, 1, &sumLeft, &sumRight, &sounding);
  return sounding;
}

void GrainVoices::RenderFrames(const float* data, int32_t length, int frames, double* sumLeft, double* sumRight,
                               int* sounding) {
  // The chosen level must be one the processor supports, since the vector versions execute their
  // instructions without a further check.
  switch (ActiveVectorMathLevel()) {
    case VectorMathLevel::kAvx512:
      return avx512_level::StepFrames<avx512_level::Avx512Lanes>(*this, data, length, frames, sumLeft, sumRight,
                                                                 sounding);
    case VectorMathLevel::kAvx2:
      return avx2_level::StepFrames<avx2_level::Avx2Lanes>(*this, data, length, frames, sumLeft, sumRight, sounding);
    case VectorMathLevel::kScalar:
      break;
  }
  // Placed after the switch, so the scalar version also takes any level value that has no case
  // above.
  scalar_level::StepFrames<ScalarLanes>(*this, data, length, frames, sumLeft, sumRight, sounding);
}
