#pragma once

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

  // Process in two halves, so that callers can saturate several filters'
  // inputs at once: Process = RunStages(tanh(FeedbackInput(input))).
  double FeedbackInput(double input, const Tuning& tuning) const;
  double RunStages(double saturatedInput, const Tuning& tuning);

  // The tuning coefficient fc the filter uses for a cutoff.
  static double CutoffCoefficient(double cutoffHz, double sampleRate);

  // Last output and last input of each stage.
  double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0;
  double x1 = 0.0, x2 = 0.0, x3 = 0.0, x4 = 0.0;
};
