#pragma once

#include <cstdint>

namespace plugkit {

// What the plug-in is to its host. The VST3 wrapper publishes no bypass for
// an instrument and gives a MIDI effect without outputs a placeholder bus.
enum class PluginKind : std::int32_t {
  Effect = 0,
  Instrument = 1,
  MidiEffect = 2,
};

}  // namespace plugkit
