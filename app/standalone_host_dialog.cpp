// The preferences dialog's lists, filled from the host's devices, ports and
// settings.
#include <cstdint>
#include <string>

#include "app/command_ids.h"
#include "app/preferences_dialog.h"
#include "app/standalone_host.h"

namespace plugkit {
namespace {

void SelectByText(platform::DialogControls& dialog, int id, const std::string& text) {
  for (int i = 0; i < dialog.ListItemCount(id); ++i) {
    if (dialog.ListItemText(id, i) == text) {
      dialog.SelectListItem(id, i);
      return;
    }
  }
  dialog.SelectListItem(id, -1);
}

// Lists device channels 1 .. count - 1 in the left list and 1 .. count in
// the right one: the right channel is the left one plus 1.
void FillChannelPair(platform::DialogControls& dialog, int leftId, int rightId, unsigned count, std::uint32_t left,
                     std::uint32_t right) {
  dialog.ClearList(leftId);
  dialog.ClearList(rightId);
  for (unsigned channel = 1; channel < count; ++channel) {
    dialog.AddListItem(leftId, std::to_string(channel), channel);
    dialog.AddListItem(rightId, std::to_string(channel), channel);
  }
  if (count > 0) dialog.AddListItem(rightId, std::to_string(count), count);
  dialog.SelectListItem(leftId, static_cast<int>(left) - 1);
  dialog.SelectListItem(rightId, static_cast<int>(right) - 1);
}

// The index of the last device of the list whose display name is name; 0
// when none has it.
int FillDeviceList(const StandaloneHost& host, platform::DialogControls& dialog, int id,
                   const std::vector<unsigned>& deviceIds, const std::string& name) {
  dialog.ClearList(id);
  int selection = 0;
  for (const unsigned deviceId : deviceIds) {
    const std::string shown = host.DisplayNameOfDevice(deviceId);
    const int index = dialog.AddListItem(id, shown, deviceId);
    if (shown == name) selection = index;
  }
  return selection;
}

// Adds the ports, then selects the stored one (compared without regard to
// case) or "off" in its place.
bool SelectPort(platform::DialogControls& dialog, int id, const std::vector<std::string>& ports, std::string& stored) {
  for (const std::string& port : ports) dialog.AddListItem(id, port, 0);
  int index = FindListItemExact(dialog, id, stored);
  const bool replaced = index < 0;
  if (replaced) {
    stored = "off";
    index = 0;
  }
  dialog.SelectListItem(id, index);
  return replaced;
}

void FillMidiChannels(platform::DialogControls& dialog, int id, std::uint32_t channel) {
  dialog.AddListItem(id, "all", 0);
  for (int c = 1; c <= 16; ++c) dialog.AddListItem(id, std::to_string(c), c);
  dialog.SelectListItem(id, static_cast<int>(channel));
}

}  // namespace

void StandaloneHost::FillAudioControls(platform::DialogControls& dialog) {
  FillAudioDeviceLists(dialog);
  dialog.ClearList(kControlBufferSize);
  for (const char* choice : kBufferSizeChoices) dialog.AddListItem(kControlBufferSize, choice, 0);
  SelectByText(dialog, kControlBufferSize, std::to_string(currentSettings.bufferSize));
}

void StandaloneHost::FillAudioDeviceLists(platform::DialogControls& dialog) {
  // No driver here has a control panel of its own; the button stays for
  // the layout.
  dialog.EnableControl(kControlAudioInput, true);
  dialog.EnableControl(kControlConfig, false);
  const int inputSelection =
      FillDeviceList(*this, dialog, kControlAudioInput, inputDeviceIds, currentSettings.audioInputDevice);
  const int outputSelection =
      FillDeviceList(*this, dialog, kControlAudioOutput, outputDeviceIds, currentSettings.audioOutputDevice);
  dialog.SelectListItem(kControlAudioInput, inputDeviceIds.empty() ? -1 : inputSelection);
  dialog.SelectListItem(kControlAudioOutput, outputDeviceIds.empty() ? -1 : outputSelection);
  platform::AudioDeviceInfo input;
  platform::AudioDeviceInfo output;
  if (!inputDeviceIds.empty()) {
    input = DeviceInfoOf(inputDeviceIds[static_cast<std::size_t>(inputSelection)]);
    FillInputChannelLists(dialog, input);
  }
  if (!outputDeviceIds.empty()) {
    output = DeviceInfoOf(outputDeviceIds[static_cast<std::size_t>(outputSelection)]);
    FillOutputChannelLists(dialog, output);
  }
  FillSampleRateList(dialog, input, output);
}

void StandaloneHost::FillInputChannelLists(platform::DialogControls& dialog, const platform::AudioDeviceInfo& device) {
  FillChannelPair(dialog, kControlInputLeft, kControlInputRight, device.inputChannels, currentSettings.inputLeft,
                  currentSettings.inputRight);
}

void StandaloneHost::FillOutputChannelLists(platform::DialogControls& dialog, const platform::AudioDeviceInfo& device) {
  FillChannelPair(dialog, kControlOutputLeft, kControlOutputRight, device.outputChannels, currentSettings.outputLeft,
                  currentSettings.outputRight);
}

void StandaloneHost::FillSampleRateList(platform::DialogControls& dialog, const platform::AudioDeviceInfo& input,
                                        const platform::AudioDeviceInfo& output) {
  dialog.ClearList(kControlSampleRate);
  // The rates both devices offer, in the input device's order; without an
  // input device (this plug-in has no inputs) the output device's rates.
  const bool withInput = input.inputChannels > 0;
  for (const unsigned rate : withInput ? input.sampleRates : output.sampleRates) {
    for (const unsigned offered : output.sampleRates) {
      if (offered == rate) dialog.AddListItem(kControlSampleRate, std::to_string(rate), rate);
    }
  }
  SelectByText(dialog, kControlSampleRate, std::to_string(currentSettings.sampleRate));
}

bool StandaloneHost::FillMidiControls(platform::DialogControls& dialog) {
  if (!midiIn || !midiOut) return false;
  if (SelectPort(dialog, kControlMidiInput, midiInputPortNames, currentSettings.midiInputPort)) StoreSettingsFile();
  if (SelectPort(dialog, kControlMidiOutput, midiOutputPortNames, currentSettings.midiOutputPort)) StoreSettingsFile();
  FillMidiChannels(dialog, kControlMidiInputChannel, currentSettings.midiInputChannel);
  FillMidiChannels(dialog, kControlMidiOutputChannel, currentSettings.midiOutputChannel);
  return true;
}

}  // namespace plugkit
