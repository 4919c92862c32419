/*
 * Turns a change origin into text by indexing a table with its numeric value, so the table's order
 * must follow the enum's numbering.
 */
#include "core/change_origin.h"

namespace plugkit {

const char* const ChangeOriginNames[kChangeOriginCount] = {
    "Reset", "Host", "Preset", "UI", "Editor Delegate", "Recompile", "Unknown",
};

const char* ChangeOriginName(ChangeOrigin origin) {
  const auto index = static_cast<std::int32_t>(origin);
  if (index < 0 || index >= kChangeOriginCount) {
    return ChangeOriginNames[static_cast<int>(ChangeOrigin::Unknown)];
  }
  return ChangeOriginNames[index];
}

}  // namespace plugkit
