/*
 * Sizes and clears the delay buffer that PluginProcessor::BypassAudio reads and overwrites in
 * place.
 */
#include "framework/latency_line.h"

#include <algorithm>
#include <cstddef>

namespace plugkit {

LatencyLine::LatencyLine(int latencyFrames, int inputCount, int outputCount)
    : inputCount(std::max(inputCount, 0)), outputCount(std::max(outputCount, 0)) {
  Reset(latencyFrames);
}

void LatencyLine::Reset(int frames) {
  latencyFrames = frames;
  // 3 frames and 2 inputs give 6 samples; a negative frame count gives an empty buffer.
  const std::size_t samples = static_cast<std::size_t>(std::max(frames, 0)) * static_cast<std::size_t>(inputCount);
  buffer.assign(samples, 0.0);
  writePosition = 0;
}

}  // namespace plugkit
