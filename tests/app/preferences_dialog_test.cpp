// The preferences dialog over fake devices and controls: its lists, the
// channel pairs, driver changes, Apply, OK and Cancel.
#include "app/preferences_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/plugin_app.h"
#include "app/standalone_host.h"
#include "platform/fake/fake_audio_midi_devices.h"
#include "platform/fake/fake_dialog_controls.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_user_folders.h"
#include "platform/fake/fake_web_services.h"
#include "tests/app/probe_plugin.h"
#include "tests/support/folder_fixture.h"

namespace {

using namespace plugkit;
using platform::AudioApi;
using platform::AudioDeviceInfo;
using platform::FakeDialogControls;
using Texts = std::vector<std::string>;

// Each test builds its host first, through Start or by hand, because PreferencesDialog takes the
// host by reference. FakeDialogControls then stands in for the real window: Open fills the lists,
// and Choose, ChooseText and Click act as the user. Results are read from the controls, from the
// host's settings record and from the fake devices.
class PreferencesDialogTest : public testsupport::FolderFixture {
 protected:
  PreferencesDialogTest() : FolderFixture("preferences-") {
    folders.localAppData = folder.string();
    // The three devices differ in what they can do. "One In" has no outputs and "Stereo" no
    // inputs, so each is missing from one list, while "Four" is in both. Its rates are out of
    // numeric order on purpose: a list that got sorted would show.
    devices.audioDevices[AudioApi::Alsa] = {
        {1, AudioDeviceInfo{"hw:One In", 1, 0, true, false, {44100, 48000}}},
        {2, AudioDeviceInfo{"hw:Four", 4, 4, false, true, {48000, 96000, 44100}}},
        {3, AudioDeviceInfo{"hw:Stereo", 0, 2, false, false, {44100}}}};
    // JACK has a single device with two channels each way, so a change to this driver has one
    // possible outcome.
    devices.audioDevices[AudioApi::Jack] = {{129, AudioDeviceInfo{"system", 2, 2, true, true, {44100}}}};
    devices.midiInputPorts = {"Keys", "Pad"};
    devices.midiOutputPorts = {"Synth"};
  }

  // The settings file has to be on disk before the host is built and bootstrapped, or the test
  // would run on defaults. ApplyAudioSettings then starts the stream, which several tests expect
  // to be running before the dialog opens.
  void Start(const std::string& settings) {
    std::filesystem::create_directories(PathOf("Orrinvale"));
    Put("Orrinvale/settings.ini", settings);
    host = StandaloneHost::Build(services, [](const InstanceContext& context) {
      return std::make_unique<testsupport::ProbePlugin>(context);
    });
    host->Bootstrap();
    host->ApplyAudioSettings();
  }

  platform::FakeUserFolders folders;
  platform::FakeAudioMidiDevices devices;
  platform::FakeMessageBox messages;
  platform::FakeWindowMetrics metrics;
  // The services point at the fakes above, and the host uses the services. Members are destroyed
  // in reverse order, so keep the host last and the fakes first.
  StandaloneServices services{devices, messages, metrics, {.userFolders = &folders}, {}};
  std::unique_ptr<StandaloneHost> host;
};

TEST_F(PreferencesDialogTest, OpensWithTheListsOfTheDevicesPortsAndSettings) {
  // The MIDI output "Gone" is not among the fake ports, and "outchan" is left out, so both
  // fallbacks are tested along with the values that are present.
  Start("[audio]\r\nindev=Four\r\noutdev=Four\r\nin1=3\r\nin2=4\r\nbuffer=256\r\nsr=48000\r\n"
        "[midi]\r\nindev=Pad\r\noutdev=Gone\r\ninchan=3\r\n");
  PreferencesDialog dialog(*host);
  FakeDialogControls controls(dialog);
  controls.Open();

  EXPECT_EQ(controls.Texts(kControlDriver), (Texts{"ALSA", "JACK", "PulseAudio"}));
  EXPECT_EQ(controls.SelectedListItem(kControlDriver), 0);
  EXPECT_EQ(controls.Texts(kControlAudioInput), (Texts{"One In", "Four"}));
  EXPECT_EQ(controls.SelectedText(kControlAudioInput), "Four");
  EXPECT_EQ(controls.Texts(kControlAudioOutput), (Texts{"Four", "Stereo"}));
  // A pair is a left channel and the one after it, so the left list stops one short: four inputs
  // give 1 to 3 on the left and 1 to 4 on the right.
  EXPECT_EQ(controls.Texts(kControlInputLeft), (Texts{"1", "2", "3"}));
  EXPECT_EQ(controls.Texts(kControlInputRight), (Texts{"1", "2", "3", "4"}));
  EXPECT_EQ(controls.SelectedText(kControlInputLeft), "3");
  EXPECT_EQ(controls.SelectedText(kControlInputRight), "4");
  EXPECT_EQ(controls.Texts(kControlSampleRate), (Texts{"48000", "96000", "44100"})) << "in the input device's order";
  EXPECT_EQ(controls.SelectedText(kControlSampleRate), "48000");
  EXPECT_EQ(controls.ListItemCount(kControlBufferSize), 11);
  EXPECT_EQ(controls.SelectedText(kControlBufferSize), "256");
  EXPECT_TRUE(controls.disabled.count(kControlConfig)) << "no driver has a control panel";
  EXPECT_FALSE(controls.disabled.count(kControlAudioInput));

  EXPECT_EQ(controls.Texts(kControlMidiInput), (Texts{"off", "Keys", "Pad"}));
  EXPECT_EQ(controls.SelectedText(kControlMidiInput), "Pad");
  // A saved port that no longer exists becomes "off" in the list, in the record and in the file,
  // without waiting for OK.
  EXPECT_EQ(controls.SelectedText(kControlMidiOutput), "off");
  EXPECT_EQ(host->currentSettings.midiOutputPort, "off");
  EXPECT_NE(Content("Orrinvale/settings.ini").find("outdev=off"), std::string::npos) << "written at once";
  // Seventeen entries are "all" followed by channels 1 to 16, so an entry's index equals the
  // channel number.
  EXPECT_EQ(controls.ListItemCount(kControlMidiInputChannel), 17);
  EXPECT_EQ(controls.SelectedText(kControlMidiInputChannel), "3");
  EXPECT_EQ(controls.SelectedText(kControlMidiOutputChannel), "all");
  // The snapshot that Cancel goes back to is compared after the fallback, so it holds "off" and
  // not "Gone".
  EXPECT_EQ(host->settingsAtDialogOpen, host->currentSettings);
}

TEST_F(PreferencesDialogTest, ChannelPairsFollowTheLeftChoiceAndTheRightListPutsItselfBack) {
  Start("[audio]\r\nindev=One In\r\noutdev=Four\r\n");
  PreferencesDialog dialog(*host);
  FakeDialogControls controls(dialog);
  controls.Open();
  EXPECT_EQ(controls.Texts(kControlInputLeft), Texts{}) << "a device with one input channel";
  EXPECT_EQ(controls.Texts(kControlInputRight), Texts{"1"});

  // Index 2 of the left list is channel 3, and the right channel follows as 4.
  controls.Choose(kControlOutputLeft, 2);
  EXPECT_EQ(host->currentSettings.outputLeft, 3u);
  EXPECT_EQ(host->currentSettings.outputRight, 4u);
  EXPECT_EQ(controls.SelectedText(kControlOutputRight), "4");
  // The right list only displays the partner of the left one. Choosing its first entry changes
  // nothing in the record, and the selection jumps back to 4.
  controls.Choose(kControlOutputRight, 0);
  EXPECT_EQ(controls.SelectedText(kControlOutputRight), "4");
  EXPECT_EQ(host->currentSettings.outputRight, 4u);

  // Left channel 3 does not exist on a device with two outputs, so a new device starts again at
  // the first pair. The rates shrink too: "One In" has 44100 and 48000, "Stereo" only 44100, which
  // leaves the one they share.
  controls.ChooseText(kControlAudioOutput, "Stereo");
  EXPECT_EQ(host->currentSettings.audioOutputDevice, "Stereo");
  EXPECT_EQ(host->currentSettings.outputLeft, 1u);
  EXPECT_EQ(controls.Texts(kControlOutputLeft), Texts{"1"});
  EXPECT_EQ(controls.Texts(kControlSampleRate), Texts{"44100"});
  // These two lists store the number shown, not the position in the list.
  controls.ChooseText(kControlBufferSize, "96");
  controls.ChooseText(kControlMidiOutputChannel, "16");
  EXPECT_EQ(host->currentSettings.bufferSize, 96u);
  EXPECT_EQ(host->currentSettings.midiOutputChannel, 16u);
}

TEST_F(PreferencesDialogTest, MidiPortsSwitchAtOnceAndCancelRestoresTheRecordButNotThePorts) {
  Start("[audio]\r\noutdev=Four\r\n[midi]\r\nindev=off\r\n");
  PreferencesDialog dialog(*host);
  FakeDialogControls controls(dialog);
  controls.Open();
  controls.ChooseText(kControlMidiInput, "Keys");
  // The index is that of the port among the devices' ports, where "Keys" is 0. In the dialog's
  // list it is 1, because "off" comes first.
  EXPECT_EQ(devices.lastMidiInput->openIndex, 0u);
  controls.Click(kControlCancel);
  EXPECT_EQ(controls.endResult, kControlCancel);
  EXPECT_EQ(host->currentSettings.midiInputPort, "off");
  EXPECT_EQ(devices.lastMidiInput->openIndex, 0u) << "nothing reopens the port";
  EXPECT_TRUE(host->StreamRunning());
}

TEST_F(PreferencesDialogTest, ADriverChangeRebuildsTheListsAndStopsTheStreamUntilApply) {
  // The pair 3 and 4 is saved so that the reset to channel 1 after the driver change can be seen.
  Start("[audio]\r\noutdev=Four\r\nout1=3\r\nout2=4\r\n");
  ASSERT_TRUE(host->StreamRunning());
  PreferencesDialog dialog(*host);
  FakeDialogControls controls(dialog);
  controls.Open();
  // The stream stops at the choice itself, before any button. The old device name and channel pair
  // mean nothing to the new driver, so both are replaced with its own.
  controls.Choose(kControlDriver, 1);
  EXPECT_FALSE(host->StreamRunning());
  EXPECT_EQ(host->currentSettings.driverType, 1u);
  EXPECT_EQ(host->currentSettings.audioOutputDevice, "system");
  EXPECT_EQ(host->currentSettings.outputLeft, 1u);
  EXPECT_EQ(controls.Texts(kControlAudioOutput), Texts{"system"});
  EXPECT_EQ(controls.ListItemCount(kControlBufferSize), 11);
  controls.Click(kControlApply);
  EXPECT_TRUE(host->StreamRunning());
  EXPECT_EQ(controls.endResult, -1) << "Apply keeps the dialog open";
  controls.Click(kControlOk);
  EXPECT_EQ(controls.endResult, kControlOk);
}

// The driver changed and back: the settings equal those of the running
// stream again, and still the stream that ran is running when the dialog
// closes, with OK as with Cancel.
class DriverBackAndForthTest : public PreferencesDialogTest, public testing::WithParamInterface<int> {};

TEST_P(DriverBackAndForthTest, TheStreamRunsAgainWhenTheDialogCloses) {
  Start("[audio]\r\nindev=One In\r\noutdev=Four\r\n");
  PreferencesDialog dialog(*host);
  FakeDialogControls controls(dialog);
  controls.Open();
  // Going to JACK and back discards the saved device names and picks the default devices again.
  // The file names exactly those, "One In" and "Four", which is why the records match below. Other
  // devices in the file would break that comparison.
  controls.Choose(kControlDriver, 1);
  controls.Choose(kControlDriver, 0);
  EXPECT_FALSE(host->StreamRunning());
  // Equal records and a stopped stream hold at the same time here. A dialog that compared only the
  // records on closing would find nothing to do and leave the program silent.
  EXPECT_EQ(host->currentSettings, host->activeSettings);
  controls.Click(GetParam());
  EXPECT_EQ(controls.endResult, GetParam());
  EXPECT_TRUE(host->StreamRunning());
  EXPECT_EQ(host->currentSettings.audioOutputDevice, "Four");
}

// The button's id is both what gets clicked and the result the dialog is expected to end with.
INSTANTIATE_TEST_SUITE_P(Buttons, DriverBackAndForthTest, testing::Values(kControlOk, kControlCancel));

TEST_F(PreferencesDialogTest, OkWithoutChangesLeavesTheStreamAndCancelAfterChangesRestartsTheOldOne) {
  Start("[audio]\r\noutdev=Four\r\nsr=48000\r\n");
  PreferencesDialog dialog(*host);
  FakeDialogControls controls(dialog);
  controls.Open();
  // Counted after the dialog has opened, so that only what OK does is measured.
  const std::size_t opens = devices.lastDriver->opens.size();
  controls.Click(kControlOk);
  EXPECT_EQ(devices.lastDriver->opens.size(), opens);

  // The same dialog object is opened a second time, with new controls.
  FakeDialogControls again(dialog);
  again.Open();
  again.ChooseText(kControlSampleRate, "44100");
  again.Click(kControlCancel);
  EXPECT_EQ(host->currentSettings.sampleRate, 48000u);
  // The last open on record has the old rate, so the restored settings have reached the driver and
  // not just the record.
  EXPECT_EQ(devices.lastDriver->opens.back().sampleRate, 48000u);
  EXPECT_TRUE(host->StreamRunning());
}

TEST_F(PreferencesDialogTest, InNoIoModeTheListsStayEmptyAndTheButtonsStillWork) {
  std::filesystem::create_directories(PathOf("Orrinvale"));
  host = StandaloneHost::Build(services, [](const InstanceContext& context) {
    return std::make_unique<testsupport::ProbePlugin>(context);
  });
  // The flag has to be set before Bootstrap, which is why this test builds its host by hand
  // instead of calling Start.
  host->noAudioIO = true;
  host->Bootstrap();
  PreferencesDialog dialog(*host);
  FakeDialogControls controls(dialog);
  controls.Open();
  EXPECT_EQ(controls.ListItemCount(kControlAudioOutput), 0);
  EXPECT_EQ(controls.ListItemCount(kControlSampleRate), 0);
  EXPECT_EQ(controls.ListItemCount(kControlMidiInput), 0);
  // With empty lists there is no selection to read. Both buttons must cope with that and show no
  // message box.
  controls.Click(kControlApply);
  controls.Click(kControlOk);
  EXPECT_EQ(controls.endResult, kControlOk);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
