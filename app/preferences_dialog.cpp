/*
 * Connects the preferences dialog's controls to the host's settings. OnInit fills the lists and
 * keeps a copy of the settings and of whether the stream ran. After that, list changes write
 * straight into the host's current settings, and some act on the host at once. The buttons then
 * compare three records, the current settings, the active ones and the copy from opening, to
 * decide whether the audio must be applied again or rolled back.
 */
#include "app/preferences_dialog.h"

#include <algorithm>
#include <cctype>

#include "app/command_ids.h"
#include "app/device_settings.h"
#include "app/standalone_host.h"

namespace plugkit {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // The bytes are taken as unsigned char because tolower is undefined for negative values, which
  // UTF-8 bytes can give as plain char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

void ReadComboSelection(const platform::DialogControls& dialog, std::string& target, int listId, int itemIndex) {
  target = dialog.ListItemText(listId, itemIndex);
}

int FindListItemExact(const platform::DialogControls& dialog, int listId, const std::string& text) {
  for (int i = 0; i < dialog.ListItemCount(listId); ++i) {
    if (SameIgnoringCase(dialog.ListItemText(listId, i), text)) return i;
  }
  return -1;
}

void PreferencesDialog::OnInit(platform::DialogControls& dialog) {
  DeviceSettings& settings = host_.currentSettings;
  for (int kind = 0; kind < kDriverKindCount; ++kind) {
    dialog.AddListItem(kControlDriver, DriverLabel(static_cast<DriverKind>(kind)), kind);
  }
  // A stored number that names no driver passes -1 instead of an index.
  dialog.SelectListItem(kControlDriver, settings.driverType < kDriverKindCount ? static_cast<int>(settings.driverType) : -1);
  host_.FillAudioControls(dialog);
  host_.FillMidiControls(dialog);
  // Copied after the lists are filled, so anything the filling changes in the settings belongs to
  // the state Cancel returns to.
  host_.settingsAtDialogOpen = settings;
  streamRanAtOpen_ = host_.StreamRunning();
}

void PreferencesDialog::OnCommand(platform::DialogControls& dialog, int id, platform::ControlNotification notification) {
  if (notification == platform::ControlNotification::SelectionChanged) {
    const int selection = dialog.SelectedListItem(id);
    // A negative index means that no item is selected, and nothing is changed then.
    if (selection >= 0) OnListChanged(dialog, id, selection);
    return;
  }
  switch (id) {
    case kControlApply:
      // The copy from opening is left alone, so Cancel after Apply still goes back to the settings
      // from before the dialog.
      host_.ApplyAudioSettings();
      break;
    case kControlOk:
      // Nothing is applied when the active settings already match and the stream has not stopped,
      // which spares running audio an interruption.
      if (host_.activeSettings != host_.currentSettings || StreamWasStopped()) host_.ApplyAudioSettings();
      dialog.EndDialog(kControlOk);
      break;
    case kControlCancel:
      dialog.EndDialog(kControlCancel);
      // The current settings count here, not the active ones, because list changes have already
      // been written into them.
      if (host_.settingsAtDialogOpen != host_.currentSettings || StreamWasStopped()) {
        host_.currentSettings = host_.settingsAtDialogOpen;
        // The order matters: the settings come back first, then the driver is made anew, its
        // devices are scanned, and the stream is applied on top of them.
        host_.RecreateAudioDriver();
        host_.ScanAudioDevices();
        host_.ApplyAudioSettings();
      }
      break;
    default:
      break;
  }
}

// Needed beside the comparison of settings: these can be back at their old values while the stream
// no longer runs. A stream that was not running at opening is not reported.
bool PreferencesDialog::StreamWasStopped() const { return streamRanAtOpen_ && !host_.StreamRunning(); }

void PreferencesDialog::OnListChanged(platform::DialogControls& dialog, int id, int selection) {
  DeviceSettings& settings = host_.currentSettings;
  const auto index = static_cast<std::uint32_t>(selection);
  switch (id) {
    case kControlDriver:
      // Choosing the same driver again leaves the driver and its devices untouched.
      if (index == settings.driverType) break;
      settings.driverType = index;
      host_.RecreateAudioDriver();
      host_.ScanAudioDevices();
      // Device names belong to a driver, so the first device of the new scan is taken. With an
      // empty scan the old name stays.
      if (!host_.inputDeviceIds.empty()) settings.audioInputDevice = host_.DisplayNameOfDevice(host_.inputDeviceIds.front());
      if (!host_.outputDeviceIds.empty()) {
        settings.audioOutputDevice = host_.DisplayNameOfDevice(host_.outputDeviceIds.front());
      }
      settings.outputLeft = 1;
      settings.outputRight = 2;
      host_.FillAudioControls(dialog);
      break;
    case kControlAudioInput:
      ReadComboSelection(dialog, settings.audioInputDevice, id, selection);
      // The channel pair goes back to 1 and 2, since the former pair may not exist on the new
      // device.
      settings.inputLeft = 1;
      settings.inputRight = 2;
      host_.FillAudioDeviceLists(dialog);
      break;
    case kControlAudioOutput:
      ReadComboSelection(dialog, settings.audioOutputDevice, id, selection);
      settings.outputLeft = 1;
      settings.outputRight = 2;
      host_.FillAudioDeviceLists(dialog);
      break;
    case kControlBufferSize:
      // The list must keep the order of kBufferSizeChoices: index 6 gives 512.
      if (index < kBufferSizeChoices.size()) settings.bufferSize = static_cast<std::uint32_t>(std::stoul(kBufferSizeChoices[index]));
      break;
    case kControlSampleRate:
      // The rate comes from the number attached to the item, not from its text or position.
      settings.sampleRate = static_cast<std::uint32_t>(dialog.ListItemData(id, selection));
      break;
    case kControlInputLeft:
      // Lists count from 0, channels from 1: index 2 gives left 3 and right 4, and the right list
      // moves to index 3, which is channel 4.
      settings.inputLeft = index + 1;
      settings.inputRight = index + 2;
      dialog.SelectListItem(kControlInputRight, selection + 1);
      break;
    case kControlInputRight:
      // The right channel follows the left one, so a choice made here is undone by selecting the
      // stored channel again: channel 4 is index 3.
      dialog.SelectListItem(kControlInputRight, static_cast<int>(settings.inputRight) - 1);
      break;
    case kControlOutputLeft:
      settings.outputLeft = index + 1;
      settings.outputRight = index + 2;
      dialog.SelectListItem(kControlOutputRight, selection + 1);
      break;
    case kControlOutputRight:
      dialog.SelectListItem(kControlOutputRight, static_cast<int>(settings.outputRight) - 1);
      break;
    case kControlMidiInput:
      ReadComboSelection(dialog, settings.midiInputPort, id, selection);
      // A separate copy of the name is passed, so the argument does not alias the settings field.
      host_.SwitchMidiPort(kMidiInput, std::string(settings.midiInputPort));
      break;
    case kControlMidiOutput:
      ReadComboSelection(dialog, settings.midiOutputPort, id, selection);
      host_.SwitchMidiPort(kMidiOutput, std::string(settings.midiOutputPort));
      break;
    case kControlMidiInputChannel:
      // The list position is the stored value itself: index 0 stands for all channels, 1 to 16 for
      // one.
      settings.midiInputChannel = index;
      break;
    case kControlMidiOutputChannel:
      settings.midiOutputChannel = index;
      break;
    default:
      break;
  }
}

}  // namespace plugkit
