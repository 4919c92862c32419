#pragma once

#include <cstdint>

namespace plugkit {

// A key press or release as the editor receives it from the page or a host.
struct KeyStroke {
  std::int32_t virtualKey = 0;  // Windows virtual-key code; 0 when the key has none
  char utf8[5] = {};            // the key's text: at most 4 bytes and a NUL
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

}  // namespace plugkit
