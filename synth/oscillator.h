#pragma once

// An oscillator that yields one sample per call at the frequency it is given.
template <typename T>
class IOscillator {
 public:
  virtual ~IOscillator() = default;
  // Advances by one frame at frequencyHz and returns the sample.
  virtual T NextSample(T frequencyHz) = 0;
};
