/*
 * Supplies the program's menu bar, keyboard shortcuts, preferences layout and about text as
 * constant data; nothing is kept between calls. ProgramWindow::Create hands the menus and the
 * shortcuts to the window together, and both use the command ids that ProgramWindow::OnCommand
 * switches on. The dialog layout goes to the modal dialog runner, and its control ids tie it to
 * the code that fills and reads the controls.
 */
#include "app/program_resources.h"

#include "app/command_ids.h"

namespace plugkit {

using platform::ControlKind;

// The order of the popups matters: ProgramWindow::Create removes the one at kDebugPopupPosition,
// which is 1, counted from zero. A popup put in front of "&Debug" would be removed in its place
// unless that constant moves too. The text after each tab only shows a shortcut; the keys
// themselves are in MainAccelerators, so change both together.
std::vector<platform::MenuPopup> MainMenu() {
  return {
      {"&Options", {{kCommandPreferences, "&Preferences...\tCtrl+,"}, {kCommandQuit, "&Quit"}}},
      {"&Debug",
       {{kCommandLiveEdit, "&Live Edit Mode\tCtrl+E"},
        {kCommandShowControlBounds, "&Show Control Bounds\tCtrl+B"},
        {kCommandShowDrawnArea, "&Show Drawn Area\tCtrl+D"},
        {kCommandShowFps, "&Show FPS\tCtrl+F"},
        {0, ""},
        {kCommandSaveScreenshot, "&Save Screenshot\tCtrl+Shift+S"}}},
      {"&Help", {{kCommandAbout, "&About"}, {kCommandReadManual, "&Read Manual"}}},
  };
}

std::vector<platform::Accelerator> MainAccelerators() {
  // The second field asks for Shift as well, so only 'S' sets it, to match "Ctrl+Shift+S" in the
  // menu text.
  return {
      {',', false, kCommandPreferences},       {'B', false, kCommandShowControlBounds},
      {'D', false, kCommandShowDrawnArea},     {'F', false, kCommandShowFps},
      {'E', false, kCommandLiveEdit},          {'S', true, kCommandSaveScreenshot},
  };
}

platform::DialogTemplate PreferencesDialogTemplate() {
  // Each control ends with x, y, width and height. The drop-down heights include the opened list:
  // the driver list at y 35 with height 100 reaches 135, past the input list at 65. Labels and
  // group boxes share the id -1, so none of them can be addressed by id.
  return {"Preferences",
          223,
          309,
          {
              {kControlOk, ControlKind::DefaultButton, "OK", 110, 285, 50, 14},
              {kControlApply, ControlKind::Button, "Apply", 54, 285, 50, 14},
              {kControlCancel, ControlKind::Button, "Cancel", 166, 285, 50, 14},
              {kControlDriver, ControlKind::DropDownList, "", 20, 35, 100, 100},
              {-1, ControlKind::Label, "Driver Type", 22, 25, 38, 8},
              {kControlAudioInput, ControlKind::DropDownList, "", 20, 65, 100, 200},
              {-1, ControlKind::Label, "Input Device", 20, 55, 42, 8},
              {kControlAudioOutput, ControlKind::DropDownList, "", 20, 95, 100, 200},
              {-1, ControlKind::Label, "Output Device", 20, 85, 47, 8},
              {kControlBufferSize, ControlKind::DropDownList, "", 135, 35, 65, 100},
              {-1, ControlKind::Label, "Buffer Size", 137, 25, 46, 8},
              {kControlSampleRate, ControlKind::DropDownList, "", 135, 95, 65, 200},
              {-1, ControlKind::Label, "Sampling Rate", 135, 85, 47, 8},
              {-1, ControlKind::GroupBox, "Audio Device Settings", 5, 10, 210, 170},
              {kControlConfig, ControlKind::Button, "Config...", 135, 155, 65, 14},
              {kControlInputLeft, ControlKind::DropDownList, "", 20, 125, 40, 200},
              {-1, ControlKind::Label, "Input 1 (L)", 20, 115, 33, 8},
              {kControlInputRight, ControlKind::DropDownList, "", 65, 126, 40, 200},
              {-1, ControlKind::Label, "Input 2 (R)", 65, 115, 34, 8},
              {kControlOutputLeft, ControlKind::DropDownList, "", 20, 155, 40, 200},
              {-1, ControlKind::Label, "Output 1 (L)", 20, 145, 38, 8},
              {kControlOutputRight, ControlKind::DropDownList, "", 65, 155, 40, 200},
              {-1, ControlKind::Label, "Output 2 (R)", 65, 145, 40, 8},
              {-1, ControlKind::GroupBox, "MIDI Device Settings", 5, 190, 210, 85},
              {kControlMidiOutput, ControlKind::DropDownList, "", 15, 250, 100, 200},
              {-1, ControlKind::Label, "Output Device", 15, 240, 47, 8},
              {kControlMidiInput, ControlKind::DropDownList, "", 15, 220, 100, 200},
              {-1, ControlKind::Label, "Input Device", 15, 210, 42, 8},
              {-1, ControlKind::Label, "Input Channel", 125, 210, 45, 8},
              {kControlMidiInputChannel, ControlKind::DropDownList, "", 125, 220, 50, 200},
              {-1, ControlKind::Label, "Output Channel", 125, 240, 50, 8},
              {kControlMidiOutputChannel, ControlKind::DropDownList, "", 125, 250, 50, 200},
          }};
}

const char* AboutText() {
  // A string literal, so the pointer stays valid for the whole run. The name is spelled out apart
  // from kProgramTitle; a rename has to touch both.
  return "Orrinvale 1.0.8\n\nA multi-channel meditation / self-feedback synth with layered visualizers, by "
         "BRACKENFELL.";
}

}  // namespace plugkit
