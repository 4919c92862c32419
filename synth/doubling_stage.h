#pragma once

#include <cstdint>

// Two slowly modulated delay lines with saturated feedback that thicken the
// grain cloud: the left one at the set time, the right one at 1.35 times it,
// both swinging by 1.6 ms at 0.17 Hz.
class DoublingStage {
 public:
  static constexpr int32_t kLineLength = 65536;

  // One frame: reads both taps, mixes them with the dry input into raw*,
  // then writes the feedback into the lines. Allocates nothing.
  void Process(double dryLeft, double dryRight, double sampleRate, double timeMs, double mix,
               double feedback, double& rawLeft, double& rawRight);
  // Process for `frames` consecutive frames (at most kMaxBlockFrames).
  void ProcessBlock(const double* dryLeft, const double* dryRight, int frames, double sampleRate, double timeMs,
                    double mix, double feedback, double* rawLeft, double* rawRight);
  static constexpr int kMaxBlockFrames = 64;

  // The line read delayFrames behind writeIndex + framesAhead (wrapped),
  // interpolated linearly. A delay that is not finite reads 0.
  double ReadTap(const float* line, double delayFrames, int32_t framesAhead = 0) const;

  float delayLeft[kLineLength] = {};
  float delayRight[kLineLength] = {};
  int32_t writeIndex = 0;  // 0..65535, shared by both lines
  double lfoPhase = 0.0;  // 0..1

 private:
  // Working space of ProcessBlock, meaningless between calls.
  struct Workspace {
    alignas(64) double swing[2 * kMaxBlockFrames];  // left and right of each frame in turn
    alignas(64) double fed[2 * kMaxBlockFrames];
  } workspace_;
};
