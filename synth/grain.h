#pragma once

// One voice of the grain cloud: a windowed, panned and pitched excerpt of
// the loaded sample.
struct Grain {
  bool active = false;
  double phase = 0.0;  // position in the grain, 0..1
  double phaseInc = 0.0;  // 1 / length in frames
  double rateHz = 440.0;  // 440 plays the sample at its own speed
  double gainLeft = 0.7071;
  double gainRight = 0.7071;
  double peak = 0.5;  // phase of the envelope peak, 0.05..0.95
  double startPos = 0.0;  // first sample frame read
  double span = 0.0;  // sample frames read over the grain; 0 is silent
};
