#pragma once

#include <cstdint>

// The file dialog the page asked for, run on the next idle tick.
enum PendingDialog : std::int32_t {
  kDialogNone = 0,
  kDialogOpenSample = 1,
  kDialogSaveProject = 2,
  kDialogOpenProject = 3,
};
