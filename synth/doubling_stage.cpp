#include "synth/doubling_stage.h"

#include <algorithm>
#include <immintrin.h>

#include <cmath>
#include <numbers>

#include "synth/vector_math.h"

void DoublingStage::Process(double dryLeft, double dryRight, double sampleRate, double timeMs,
                            double mix, double feedback, double& rawLeft, double& rawRight) {
  lfoPhase = lfoPhase + 0.17 / sampleRate;
  if (lfoPhase >= 1.0) lfoPhase -= 1.0;
  const double a = 2.0 * std::numbers::pi * lfoPhase;
  const double framesPerMs = sampleRate / 1000.0;

  // The right delay swings a third of a cycle after the left one.
  double swing[2] = {a, a + 2.0943951};
  VectorSin(swing, swing, 2);
  const double delayL = (timeMs + 1.6 * swing[0]) * framesPerMs;
  const double delayR = (timeMs * 1.35 + 1.6 * swing[1]) * framesPerMs;
  const double tapL = ReadTap(delayLeft, delayL);
  const double tapR = ReadTap(delayRight, delayR);

  const double k = 1.0 / std::sqrt(mix * mix + 1.0);
  rawLeft = (mix * tapL + dryLeft) * k;
  rawRight = (mix * tapR + dryRight) * k;

  // The feedback carries the dry sum and the saturated tap, not the mix.
  double fed[2] = {tapL * feedback + dryLeft, tapR * feedback + dryRight};
  VectorTanh(fed, fed, 2);
  delayLeft[writeIndex] = static_cast<float>(fed[0]);
  delayRight[writeIndex] = static_cast<float>(fed[1]);
  writeIndex = (writeIndex + 1) & (kLineLength - 1);
}

namespace {

// Taps of four frames at once, each lane the operations of ReadTap. Lanes
// whose position is out of the one-step wrap (or whose delay is not finite)
// are left to ReadTap itself.
__attribute__((target("avx2,fma"))) __m256d FourTaps(const DoublingStage& stage, const float* line,
                                                     __m256d delay, int32_t framesAhead) {
  constexpr double kLength = DoublingStage::kLineLength;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d length = _mm256_set1_pd(kLength);
  const __m128i mask = _mm_set1_epi32(DoublingStage::kLineLength - 1);
  const __m128i ahead = _mm_add_epi32(_mm_set1_epi32(stage.writeIndex + framesAhead), _mm_setr_epi32(0, 1, 2, 3));
  __m256d p = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_and_si128(ahead, mask)), delay);
  const __m256d below = _mm256_cmp_pd(p, zero, _CMP_LT_OQ);
  const __m256d oneStep = _mm256_and_pd(below, _mm256_cmp_pd(p, _mm256_sub_pd(zero, length), _CMP_GE_OQ));
  p = _mm256_add_pd(p, _mm256_and_pd(oneStep, length));
  // Not (0 <= p < length) also catches a delay that is not finite.
  const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(p, zero, _CMP_GE_OQ), _mm256_cmp_pd(p, length, _CMP_LT_OQ));
  if (_mm256_movemask_pd(inside) != 0xF) [[unlikely]] {
    alignas(32) double delays[4], taps[4];
    _mm256_store_pd(delays, delay);
    for (int j = 0; j < 4; ++j) taps[j] = stage.ReadTap(line, delays[j], framesAhead + j);
    return _mm256_load_pd(taps);
  }
  const __m128i whole = _mm256_cvttpd_epi32(p);
  const __m128i i0 = _mm_and_si128(whole, mask);
  const __m128i i1 = _mm_and_si128(_mm_add_epi32(i0, _mm_set1_epi32(1)), mask);
  const __m256d fr = _mm256_sub_pd(p, _mm256_cvtepi32_pd(whole));
  const __m256d a = _mm256_cvtps_pd(_mm_i32gather_ps(line, i0, 4));
  const __m256d b = _mm256_cvtps_pd(_mm_i32gather_ps(line, i1, 4));
  return _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(_mm256_set1_pd(1.0), fr)), _mm256_mul_pd(b, fr));
}

}  // namespace

// The vector levels read and mix four frames at a time; the same
// operations in every lane, so the same values.
__attribute__((target("avx2,fma"))) void DoublingStage::MixTapsFourAtATime(const BlockInputs& in, int frames,
                                                                          double* rawLeft, double* rawRight) {
  const double* swingLeft = workspace_.swing;
  const double* swingRight = workspace_.swing + frames;
  double* fedLeft = workspace_.fed;
  double* fedRight = workspace_.fed + frames;
  const __m256d timeLeft = _mm256_set1_pd(in.timeMs);
  const __m256d timeRight = _mm256_set1_pd(in.timeMs * 1.35);
  const __m256d swingDepth = _mm256_set1_pd(1.6);
  const __m256d framesPerMs = _mm256_set1_pd(in.framesPerMs);
  const __m256d mix = _mm256_set1_pd(in.mix);
  const __m256d feedback = _mm256_set1_pd(in.feedback);
  const __m256d k = _mm256_set1_pd(in.k);
  int f = 0;
  for (; f + 4 <= frames; f += 4) {
    const __m256d delayL = _mm256_mul_pd(_mm256_add_pd(timeLeft, _mm256_mul_pd(swingDepth, _mm256_loadu_pd(swingLeft + f))), framesPerMs);
    const __m256d delayR = _mm256_mul_pd(_mm256_add_pd(timeRight, _mm256_mul_pd(swingDepth, _mm256_loadu_pd(swingRight + f))), framesPerMs);
    const __m256d tapL = FourTaps(*this, delayLeft, delayL, f);
    const __m256d tapR = FourTaps(*this, delayRight, delayR, f);
    const __m256d dryL = _mm256_loadu_pd(in.dryLeft + f);
    const __m256d dryR = _mm256_loadu_pd(in.dryRight + f);
    _mm256_storeu_pd(rawLeft + f, _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(mix, tapL), dryL), k));
    _mm256_storeu_pd(rawRight + f, _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(mix, tapR), dryR), k));
    _mm256_storeu_pd(fedLeft + f, _mm256_add_pd(_mm256_mul_pd(tapL, feedback), dryL));
    _mm256_storeu_pd(fedRight + f, _mm256_add_pd(_mm256_mul_pd(tapR, feedback), dryR));
  }
  MixTapsOneByOne(in, f, frames, rawLeft, rawRight);
}

void DoublingStage::MixTapsOneByOne(const BlockInputs& in, int from, int frames, double* rawLeft, double* rawRight) {
  const double* swingLeft = workspace_.swing;
  const double* swingRight = workspace_.swing + frames;
  double* fedLeft = workspace_.fed;
  double* fedRight = workspace_.fed + frames;
  for (int f = from; f < frames; ++f) {
    const double delayL = (in.timeMs + 1.6 * swingLeft[f]) * in.framesPerMs;
    const double delayR = (in.timeMs * 1.35 + 1.6 * swingRight[f]) * in.framesPerMs;
    const double tapL = ReadTap(delayLeft, delayL, f);
    const double tapR = ReadTap(delayRight, delayR, f);
    rawLeft[f] = (in.mix * tapL + in.dryLeft[f]) * in.k;
    rawRight[f] = (in.mix * tapR + in.dryRight[f]) * in.k;
    fedLeft[f] = tapL * in.feedback + in.dryLeft[f];
    fedRight[f] = tapR * in.feedback + in.dryRight[f];
  }
}

// A tap reads frames written at least its delay before. When every delay of
// the block is longer than the block (and shorter than the line less the
// block), no tap reads a frame this block writes: all taps are read first,
// all saturations computed in one call, then all writes made. Otherwise,
// frame by frame.
void DoublingStage::ProcessBlock(const double* dryLeft, const double* dryRight, int frames, double sampleRate,
                                 double timeMs, double mix, double feedback, double* rawLeft, double* rawRight) {
  double* swing = workspace_.swing;  // the left delay's sine arguments, then the right's
  double* fed = workspace_.fed;      // the left line's inputs, then the right's
  const double lfoStep = 0.17 / sampleRate;
  const double framesPerMs = sampleRate / 1000.0;
  // The delays swing by 1.6 ms at most each side of their set times.
  const double shortest = (std::min(timeMs, timeMs * 1.35) - 1.6) * framesPerMs;
  const double longest = (std::max(timeMs, timeMs * 1.35) + 1.6) * framesPerMs;
  if (!(shortest > frames + 1.0 && longest < kLineLength - frames - 1.0)) {
    for (int f = 0; f < frames; ++f) {
      Process(dryLeft[f], dryRight[f], sampleRate, timeMs, mix, feedback, rawLeft[f], rawRight[f]);
    }
    return;
  }
  double phase = lfoPhase;
  for (int f = 0; f < frames; ++f) {
    phase = phase + lfoStep;
    if (phase >= 1.0) phase -= 1.0;
    const double a = 2.0 * std::numbers::pi * phase;
    swing[f] = a;
    swing[frames + f] = a + 2.0943951;
  }
  lfoPhase = phase;
  VectorSin(swing, swing, 2 * frames);
  const BlockInputs inputs{dryLeft, dryRight, timeMs, framesPerMs, mix, feedback, 1.0 / std::sqrt(mix * mix + 1.0)};
  if (ActiveVectorMathLevel() == VectorMathLevel::kScalar) {
    MixTapsOneByOne(inputs, 0, frames, rawLeft, rawRight);
  } else {
    MixTapsFourAtATime(inputs, frames, rawLeft, rawRight);
  }
  VectorTanh(fed, fed, 2 * frames);
  for (int f = 0; f < frames; ++f) {
    delayLeft[writeIndex] = static_cast<float>(fed[f]);
    delayRight[writeIndex] = static_cast<float>(fed[frames + f]);
    writeIndex = (writeIndex + 1) & (kLineLength - 1);
  }
}
