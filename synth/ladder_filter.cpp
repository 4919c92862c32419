/*
 * Derives the ladder's coefficients from its settings; callers with steady settings can reuse one
 * Tuning across samples.
 */
#include "synth/ladder_filter.h"

#include <cmath>

double LadderFilter::CutoffCoefficient(double cutoffHz, double sampleRate) {
  double r = cutoffHz / sampleRate;
  if (r < 0.0) r = 0.0;
  // 30000 Hz at 48000 gives 0.625, held to 0.45: fc stays within 0.522.
  if (r > 0.45) r = 0.45;
  return r * 1.16;
}

LadderFilter::Tuning LadderFilter::Tuning::For(double cutoffHz, double resonance, double sampleRate) {
  const double fc = CutoffCoefficient(cutoffHz, sampleRate);
  const double fc2 = fc * fc;
  return Tuning{fc, (1.0 - 0.15 * fc2) * (resonance * 4.2), 0.35013 * fc2 * fc2, 1.0 - fc};
}

double LadderFilter::Process(double input, double cutoffHz, double resonance, double sampleRate) {
  return Process(input, Tuning::For(cutoffHz, resonance, sampleRate));
}
