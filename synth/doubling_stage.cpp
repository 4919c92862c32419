#include "synth/doubling_stage.h"

#include <cmath>
#include <numbers>

#include "synth/vector_math.h"

double DoublingStage::ReadTap(const float* line, double delayFrames) const {
  if (!std::isfinite(delayFrames)) return 0.0;
  double p = writeIndex - delayFrames;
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
