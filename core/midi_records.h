#pragma once

#include <cstdint>
#include <vector>

namespace plugkit {

// A short MIDI event; the layout crosses threads and wrapper boundaries.
struct MidiMessage {
  int32_t sampleOffset = 0;  // frame within the block; 0 for events from the view or a device
  uint8_t status = 0;        // kind in the high nibble, channel in the low nibble
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};
static_assert(sizeof(MidiMessage) == 8);

using MidiMessageList = std::vector<MidiMessage>;

// A SysEx event by reference; `data` is valid only during the call it is passed to.
struct SysExMessage {
  int32_t sampleOffset = 0;
  int32_t size = 0;
  const uint8_t* data = nullptr;
};

// The owned copy of a SysEx event that rings and queues store; longer
// messages do not fit and are never stored.
struct SysExCopy {
  static constexpr int32_t kMaxSize = 512;

  int32_t sampleOffset = 0;
  int32_t size = 0;
  uint8_t data[kMaxSize] = {};
};
static_assert(sizeof(SysExCopy) == 520);

// One entry of the parameter ring; `value` is plain, not normalized.
struct ParamChange {
  int32_t paramIdx = 0;
  double value = 0.0;
};
static_assert(sizeof(ParamChange) == 16);

}  // namespace plugkit
