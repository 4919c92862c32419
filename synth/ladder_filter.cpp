#include "synth/ladder_filter.h"

#include <cmath>

namespace {

// Tiny stage outputs become exact zeros so a silent filter decays to rest
// instead of crawling through subnormal numbers.
double FlushTiny(double y) { return std::fabs(y) < 1e-15 ? 0.0 : y; }

}  // namespace

double LadderFilter::CutoffCoefficient(double cutoffHz, double sampleRate) {
  double r = cutoffHz / sampleRate;
  if (r < 0.0) r = 0.0;
  if (r > 0.45) r = 0.45;
  return r * 1.16;
}

LadderFilter::Tuning LadderFilter::Tuning::For(double cutoffHz, double resonance, double sampleRate) {
  const double fc = CutoffCoefficient(cutoffHz, sampleRate);
  const double fc2 = fc * fc;
  return Tuning{fc, (1.0 - 0.15 * fc2) * (resonance * 4.2), 0.35013 * fc2 * fc2, 1.0 - fc};
}

double LadderFilter::FeedbackInput(double input, const Tuning& tuning) const {
  return input - tuning.feedback * y4;
}

double LadderFilter::RunStages(double saturatedInput, const Tuning& tuning) {
  const double in = saturatedInput * tuning.inputGain;
  const double g = tuning.g;
  const double out1 = FlushTiny(x1 * 0.3 + in + g * y1);
  y1 = out1;
  x1 = in;
  const double out2 = FlushTiny(x2 * 0.3 + out1 + g * y2);
  y2 = out2;
  x2 = out1;
  const double out3 = FlushTiny(x3 * 0.3 + out2 + g * y3);
  y3 = out3;
  x3 = out2;
  const double out4 = FlushTiny(x4 * 0.3 + out3 + g * y4);
  y4 = out4;
  x4 = out3;
  return out4;
}

double LadderFilter::Process(double input, double cutoffHz, double resonance, double sampleRate) {
  const Tuning tuning = Tuning::For(cutoffHz, resonance, sampleRate);
  return RunStages(std::tanh(FeedbackInput(input, tuning)), tuning);
}
