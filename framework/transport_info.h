#pragma once

#include <cstdint>

namespace plugkit {

// The host's transport for the current block; positions are -1 until a host
// sets them. Audio thread only: the wrapper writes it before the block
// renders, and the block is its only reader, so it needs no atomics.
struct TransportInfo {
  double bpm = 120.0;
  double sampleTime = -1.0;  // samples since the timeline start
  double beatTime = -1.0;    // quarter notes
  double barStartBeat = -1.0;
  double loopStartBeat = -1.0;
  double loopEndBeat = -1.0;
  std::int32_t meterTop = 4;
  std::int32_t meterBottom = 4;
  bool isPlaying = false;
  bool isLooping = false;
};

}  // namespace plugkit
