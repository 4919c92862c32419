#pragma once

#include "synth/oscillator.h"

// A sawtooth from -1 to +1 whose step is smoothed by a polynomial band-limited
// step (polyBLEP), so high notes alias far less than a naive saw.
class BlepSawOscillator final : public IOscillator<double> {
 public:
  double NextSample(double frequencyHz) override;

  double phase = 0.0;  // 0 <= phase < 1
  double phaseInc = 220.0 / 44100.0;  // step of the last call
  double sampleRate = 44100.0;

 private:
  // 1 / sampleRate, computed again whenever the rate changes.
  double inverseOf_ = 44100.0;
  double inverse_ = 1.0 / 44100.0;
};
