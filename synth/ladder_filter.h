#pragma once

#include <cmath>

// The state of one four-pole ladder low-pass with a tanh input stage and
// resonance feedback from the last stage.
class LadderFilter {
 public:
  // What the filter derives from its settings, the same for every filter
  // with those settings.
  struct Tuning {
    double fc;  // cutoff / rate, limited to 0..0.45, times 1.16
    double feedback;
    double inputGain;
    double g;  // 1 - fc

    static Tuning For(double cutoffHz, double resonance, double sampleRate);
  };

  // One sample through the filter. resonance 0..1; cutoffHz is limited to
  // 0.45 x sampleRate.
  double Process(double input, double cutoffHz, double resonance, double sampleRate);
  // The same with the tuning already derived, compiled in place.
  double Process(double input, const Tuning& tuning) {
    return RunStages(std::tanh(FeedbackInput(input, tuning)), tuning);
  }

  // Process in two halves, so that callers can saturate several filters'
  // inputs at once: Process = RunStages(tanh(FeedbackInput(input))). Both
  // are defined below, so that a loop over frames compiles them in place.
  double FeedbackInput(double input, const Tuning& tuning) const { return input - tuning.feedback * y4; }
  inline double RunStages(double saturatedInput, const Tuning& tuning);

  // The tuning coefficient fc the filter uses for a cutoff.
  static double CutoffCoefficient(double cutoffHz, double sampleRate);

  // Last output and last input of each stage.
  double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0;
  double x1 = 0.0, x2 = 0.0, x3 = 0.0, x4 = 0.0;

 private:
  // Tiny stage outputs become exact zeros so a silent filter decays to rest
  // instead of crawling through subnormal numbers. Kept a branch, almost
  // never taken, so that the next stage need not wait for the comparison
  // (the empty asm stops the compiler from turning it into a mask).
  static double FlushTiny(double y) {
    if (std::fabs(y) < 1e-15) [[unlikely]] {
      asm volatile("");
      return 0.0;
    }
    return y;
  }
};

inline double LadderFilter::RunStages(double saturatedInput, const Tuning& tuning) {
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
