#pragma once

#include <cmath>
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
  // interpolated linearly. A delay that is not finite reads 0. Defined
  // below, so that the block loop compiles it in place.
  inline double ReadTap(const float* line, double delayFrames, int32_t framesAhead = 0) const;

  float delayLeft[kLineLength] = {};
  float delayRight[kLineLength] = {};
  int32_t writeIndex = 0;  // 0..65535, shared by both lines
  double lfoPhase = 0.0;  // 0..1

 private:
  // What the taps of a block are mixed with.
  struct BlockInputs {
    const double* dryLeft;
    const double* dryRight;
    double timeMs, framesPerMs, mix, feedback, k;
  };
  // The taps of a block's frames mixed into raw*, and the lines' next
  // inputs (before their tanh) into the workspace.
  void MixTapsFourAtATime(const BlockInputs& in, int frames, double* rawLeft, double* rawRight);
  void MixTapsOneByOne(const BlockInputs& in, int from, int frames, double* rawLeft, double* rawRight);

  // Working space of ProcessBlock, meaningless between calls.
  struct Workspace {
    alignas(64) double swing[2 * kMaxBlockFrames];
    alignas(64) double fed[2 * kMaxBlockFrames];
  } workspace_;
};

inline double DoublingStage::ReadTap(const float* line, double delayFrames, int32_t framesAhead) const {
  if (!std::isfinite(delayFrames)) return 0.0;
  double p = ((writeIndex + framesAhead) & (kLineLength - 1)) - delayFrames;
  // As adding the line length as often as needed, in a bounded number of
  // steps whatever the delay: once when p is within one length below 0 (the
  // usual case), else through fmod, which is exact.
  if (p < 0.0 && p >= -kLineLength) {
    p += kLineLength;
  } else if (p < 0.0 || p >= kLineLength) [[unlikely]] {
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
