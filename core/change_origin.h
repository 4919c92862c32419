#pragma once

#include <cstdint>

namespace plugkit {

// Who changed a parameter; passed along with every change so the receiver
// can tell host automation, state reads and the editor apart.
enum class ChangeOrigin : std::int32_t {
  Reset = 0,
  Host = 1,
  Preset = 2,
  UI = 3,
  EditorDelegate = 4,
  Recompile = 5,
  Unknown = 6,
};

inline constexpr int kChangeOriginCount = 7;

// Display texts, indexed by the origin's value.
extern const char* const ChangeOriginNames[kChangeOriginCount];

// The display text of an origin; "Unknown" for a value outside the table.
// Any thread: the texts are constants.
const char* ChangeOriginName(ChangeOrigin origin);

}  // namespace plugkit
