#pragma once

#include <vector>

namespace plugkit {

// One possible input or output channel of the processor. The wrappers bind
// it for each block: a channel the host supplies is marked connected and its
// pointer-array entry points at the host's buffer (64-bit samples) or at the
// work buffer filled by conversion (32-bit samples); the entry of any other
// channel points at the work buffer.
//
// Threads: bound and read on the audio thread, block by block; the work
// buffer is sized only while audio is not processing, so that the audio
// thread never sees it move.
struct ChannelSlot {
  bool isConnected = false;
  // This channel's entry in the processor's input or output pointer array,
  // the arrays handed to RenderAudioBlock.
  double** bufferRef = nullptr;
  // The host's 32-bit buffer to convert back to after rendering (outputs).
  float* hostBuffer = nullptr;
  // Block-size scratch, sized and zeroed by PluginProcessor::AdoptBlockSize.
  std::vector<double> workBuffer;
};

}  // namespace plugkit
