#include "synth/doubling_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/vector_math.h"

double DoublingStage::ReadTap(const float* line, double delayFrames, int32_t framesAhead) const {
  if (!std::isfinite(delayFrames)) return 0.0;
  double p = ((writeIndex + framesAhead) & (kLineLength - 1)) - delayFrames;
  // fmod is exact, so this equals adding the line length as often as needed,
  // in a bounded number of steps whatever the delay.
  if (p < 0.0 || p >= kLineLength) {
    p = std::fmod(p, static_cast<double>(kLineLength));
    if (p < 0.0) p += kLineLength;
  }
  // p is now in 0..65536, so truncation is its floor.
  const int32_t whole = static_cast<int32_t>(p);
  const int32_t i0 = whole & (kLineLength - 1);
  const int32_t i1 = (i0 + 1) & (kLineLength - 1);
  const double fr = p - whole;
  return line[i0] * (1.0 - fr) + line[i1] * fr;
}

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

// A tap reads frames written at least its delay before. When every delay of
// the block is longer than the block (and shorter than the line less the
// block), no tap reads a frame this block writes: all taps are read first,
// all saturations computed in one call, then all writes made. Otherwise,
// frame by frame.
void DoublingStage::ProcessBlock(const double* dryLeft, const double* dryRight, int frames, double sampleRate,
                                 double timeMs, double mix, double feedback, double* rawLeft, double* rawRight) {
  double* swing = workspace_.swing;
  double* fed = workspace_.fed;
  const double lfoStep = 0.17 / sampleRate;
  const double framesPerMs = sampleRate / 1000.0;
  double phase = lfoPhase;
  for (int f = 0; f < frames; ++f) {
    phase = phase + lfoStep;
    if (phase >= 1.0) phase -= 1.0;
    const double a = 2.0 * std::numbers::pi * phase;
    swing[2 * f] = a;
    swing[2 * f + 1] = a + 2.0943951;
  }
  // The delays swing by 1.6 ms at most each side of their set times.
  const double shortest = (std::min(timeMs, timeMs * 1.35) - 1.6) * framesPerMs;
  const double longest = (std::max(timeMs, timeMs * 1.35) + 1.6) * framesPerMs;
  if (!(shortest > frames + 1.0 && longest < kLineLength - frames - 1.0)) {
    for (int f = 0; f < frames; ++f) {
      Process(dryLeft[f], dryRight[f], sampleRate, timeMs, mix, feedback, rawLeft[f], rawRight[f]);
    }
    return;
  }
  lfoPhase = phase;
  VectorSin(swing, swing, 2 * frames);
  const double k = 1.0 / std::sqrt(mix * mix + 1.0);
  for (int f = 0; f < frames; ++f) {
    const double delayL = (timeMs + 1.6 * swing[2 * f]) * framesPerMs;
    const double delayR = (timeMs * 1.35 + 1.6 * swing[2 * f + 1]) * framesPerMs;
    const double tapL = ReadTap(delayLeft, delayL, f);
    const double tapR = ReadTap(delayRight, delayR, f);
    rawLeft[f] = (mix * tapL + dryLeft[f]) * k;
    rawRight[f] = (mix * tapR + dryRight[f]) * k;
    fed[2 * f] = tapL * feedback + dryLeft[f];
    fed[2 * f + 1] = tapR * feedback + dryRight[f];
  }
  VectorTanh(fed, fed, 2 * frames);
  for (int f = 0; f < frames; ++f) {
    delayLeft[writeIndex] = static_cast<float>(fed[2 * f]);
    delayRight[writeIndex] = static_cast<float>(fed[2 * f + 1]);
    writeIndex = (writeIndex + 1) & (kLineLength - 1);
  }
}
