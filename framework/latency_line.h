#pragma once

#include <vector>

namespace plugkit {

// Delays inputs by a fixed number of frames while the plug-in is bypassed,
// so that its outputs keep the latency it reports. Channel j occupies
// samples [j * latencyFrames, (j + 1) * latencyFrames) of the buffer.
//
// Threads: PluginProcessor::BypassAudio reads and writes it on the audio
// thread; it is made and reset only while audio is not processing, since
// both allocate.
struct LatencyLine {
  LatencyLine(int latencyFrames, int inputCount, int outputCount);

  // While audio is not processing (PluginProcessor::ChangeLatency). New
  // latency: the buffer is resized, zeroed and the write position reset.
  void Reset(int latencyFrames);

  std::vector<double> buffer;
  int inputCount;
  int outputCount;
  int writePosition = 0;
  int latencyFrames = 0;
};

}  // namespace plugkit
