#pragma once

#include "core/state_chunk.h"

namespace plugkit {

// One preset: empty until it is first recalled, which names it and captures
// the state of that moment. UI thread only, like the state calls that fill
// and read it.
struct PresetSlot {
  static constexpr int kNameBytes = 256;

  bool initialized = false;
  char name[kNameBytes] = "empty";  // NUL-terminated
  StateChunk chunk;
};

}  // namespace plugkit
