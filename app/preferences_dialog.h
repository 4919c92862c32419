#pragma once

#include <array>
#include <string>

#include "platform/dialog_controls.h"

namespace plugkit {

class StandaloneHost;

// The buffer sizes the dialog offers, in its order.
inline constexpr std::array<const char*, 11> kBufferSizeChoices = {"32",  "64",   "96",   "128",  "192", "256",
                                                                    "512", "1024", "2048", "4096", "8192"};

// The text of a list's item into target.
void ReadComboSelection(const platform::DialogControls& dialog, std::string& target, int listId, int itemIndex);
// The first item whose whole text equals text without regard to case; -1
// when none does.
int FindListItemExact(const platform::DialogControls& dialog, int listId, const std::string& text);

// The preferences dialog: it edits the host's current settings in place,
// switches MIDI ports at once, and brings driver and device choices to the
// stream on Apply, OK and Cancel; Cancel returns to what it found. UI
// thread only, as the dialog and the host's settings are; the two helpers
// above as well, since they read the dialog's controls.
class PreferencesDialog final : public platform::DialogEvents {
 public:
  explicit PreferencesDialog(StandaloneHost& host) : host_(host) {}

  void OnInit(platform::DialogControls& dialog) override;
  void OnCommand(platform::DialogControls& dialog, int id, platform::ControlNotification notification) override;

 private:
  void OnListChanged(platform::DialogControls& dialog, int id, int selection);
  // After the dialog's changes, whether the stream must start again: a
  // stream that ran when the dialog opened runs when it closes.
  bool StreamWasStopped() const;

  StandaloneHost& host_;
  bool streamRanAtOpen_ = false;
};

}  // namespace plugkit
