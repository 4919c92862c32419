#pragma once

#include <vector>

#include "platform/dialog_controls.h"
#include "platform/main_window.h"

namespace plugkit {

inline constexpr const char* kProgramTitle = "Orrinvale";
// The menu bar's position of the "&Debug" popup, which the window removes.
inline constexpr int kDebugPopupPosition = 1;

// All any thread: fixed tables, copied out on each call.
//
// Menu 40004: "&Options", "&Debug" and "&Help".
std::vector<platform::MenuPopup> MainMenu();
// Accelerator table 40000, all with Ctrl.
std::vector<platform::Accelerator> MainAccelerators();
// Dialog template 40002, "Preferences".
platform::DialogTemplate PreferencesDialogTemplate();
// Shown by About when the plug-in does not answer it itself.
const char* AboutText();

}  // namespace plugkit
