#pragma once

namespace plugkit {

// The titles of the 128 MIDI controller parameters, by controller number.
extern const char* const kMidiControllerTitles[128];

}  // namespace plugkit
