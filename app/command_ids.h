#pragma once

namespace plugkit {

// The main window's commands and the preferences dialog's controls, by the
// numbers the program's resources give them.
enum Command : int {
  kCommandAbout = 40005,
  kCommandPreferences = 40006,
  kCommandQuit = 40007,
  kCommandReadManual = 40008,
  kCommandLiveEdit = 40025,
  kCommandShowDrawnArea = 40026,
  kCommandShowFps = 40027,
  kCommandShowControlBounds = 40028,
  kCommandSaveScreenshot = 40029,
};

enum PreferencesControl : int {
  kControlOk = 1,
  kControlCancel = 2,
  kControlDriver = 40009,
  kControlAudioInput = 40010,
  kControlAudioOutput = 40011,
  kControlBufferSize = 40012,
  kControlSampleRate = 40013,
  kControlInputLeft = 40014,
  kControlInputRight = 40015,
  kControlOutputRight = 40016,
  kControlOutputLeft = 40017,
  kControlMidiInput = 40018,
  kControlMidiOutput = 40019,
  kControlMidiInputChannel = 40020,
  kControlMidiOutputChannel = 40021,
  kControlConfig = 40022,
  kControlApply = 40024,
};

// The main window's one-shot capture in screenshot mode.
inline constexpr int kScreenshotTimer = 1001;
inline constexpr int kScreenshotDelayMs = 500;

}  // namespace plugkit
