#pragma once

#include "synth/oscillator.h"

// A sawtooth from -1 to +1 whose step is smoothed by a polynomial band-limited
// step (polyBLEP), so high notes alias far less than a naive saw.
class BlepSawOscillator final : public IOscillator<double> {
 public:
  double NextSample(double frequencyHz) override { return Step(frequencyHz); }

  // NextSample itself, defined here so that a loop over many frames compiles
  // it in place instead of calling it.
  inline double Step(double frequencyHz);
  // The second half of a step, once phaseInc is known: moves `phase` on by
  // it and returns the corrected sample.
  static inline double Advance(double& phase, double phaseInc);
  // 1 / sampleRate, as Step multiplies by it.
  double Inverse() {
    if (sampleRate != inverseOf_) {
      inverseOf_ = sampleRate;
      inverse_ = 1.0 / sampleRate;
    }
    return inverse_;
  }

  double phase = 0.0;  // 0 <= phase < 1
  double phaseInc = 220.0 / 44100.0;  // step of the last call
  double sampleRate = 44100.0;

 private:
  // 1 / sampleRate, computed again whenever the rate changes.
  double inverseOf_ = 44100.0;
  double inverse_ = 1.0 / 44100.0;
};

inline double BlepSawOscillator::Step(double frequencyHz) {
  // Recomputed every call, so a new frequency takes effect without a jump.
  phaseInc = Inverse() * frequencyHz;
  return Advance(phase, phaseInc);
}

inline double BlepSawOscillator::Advance(double& phase, double phaseInc) {
  phase = phase + phaseInc;
  if (phase >= 1.0) phase -= 1.0;

  const double dt = phaseInc;
  double correction = 0.0;
  if (dt <= 0.0) {
    correction = 0.0;
  } else if (phase < dt) {
    const double t = phase / dt;
    correction = 2.0 * t - t * t - 1.0;
  } else if (phase > 1.0 - dt) {
    const double t = (phase - 1.0) / dt;
    correction = t * t + 2.0 * t + 1.0;
  }
  return (2.0 * phase - 1.0) - correction;
}
