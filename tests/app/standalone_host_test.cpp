// The standalone host over fake devices: start-up and settings, devices
// that are gone, the audio callback's sub-blocks and fades, the stop
// handshake, MIDI ports and MIDI input, MIDI out and the window resize.
#include "app/standalone_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/plugin_app.h"
#include "platform/fake/fake_audio_midi_devices.h"
#include "platform/fake/fake_main_window.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_user_folders.h"
#include "platform/fake/fake_web_services.h"
#include "tests/app/probe_plugin.h"
#include "tests/support/allocation_guard.h"
#include "tests/support/folder_fixture.h"

namespace {

using platform::AudioApi;
using platform::AudioDeviceInfo;
using platform::FakeAudioDevice;
using plugkit::kMidiInput;
using plugkit::kMidiOutput;
using plugkit::StandaloneHost;
using testsupport::ProbePlugin;

// Both default flags start out false, so a device can take the place of "Default Device" only in a
// test that sets the flag. Tests about a missing device rely on this.
AudioDeviceInfo Device(const std::string& name, unsigned ins, unsigned outs, bool defaultIn = false,
                       bool defaultOut = false, std::vector<unsigned> rates = {44100, 48000}) {
  return AudioDeviceInfo{name, ins, outs, defaultIn, defaultOut, std::move(rates)};
}

// The fakes and services are declared before host, so host is destroyed first and never outlives
// the objects it was built on. Keep host below them. probe points into the plug-in that the
// factory handed over, so it is valid only while that plug-in lives.
class StandaloneHostTest : public testsupport::FolderFixture {
 protected:
  StandaloneHostTest() : FolderFixture("standalone-host-") { folders.localAppData = folder.string(); }

  // Makes the host and its plug-in but does not call Bootstrap, which leaves room to set noAudioIO
  // or screenshotPath first. A test that builds twice resets host before the second call, because
  // the assignment would otherwise destroy the old host only after the new one had been made.
  void Build(const char* ioLayout = "0-2", bool sendsMidi = false) {
    host = StandaloneHost::Build(services, [&](const plugkit::InstanceContext& context) {
      auto plugin = std::make_unique<ProbePlugin>(context, ioLayout, sendsMidi);
      probe = plugin.get();
      return plugin;
    });
  }
  // Has to run before Bootstrap, which reads the file. The folder is created here because on a
  // first start it does not exist yet.
  void Settings(const std::string& text) {
    std::filesystem::create_directories(PathOf("Orrinvale"));
    Put("Orrinvale/settings.ini", text);
  }
  std::string SettingsText() const { return Content("Orrinvale/settings.ini"); }
  // Looks up lastDriver on each call, so it follows the driver that was made last. It may be used
  // only once Bootstrap has made one; in no-I/O mode none is made.
  platform::FakeAudioDriver& Driver() const { return *devices.lastDriver; }

  platform::FakeUserFolders folders;
  platform::FakeAudioMidiDevices devices;
  platform::FakeMessageBox messages;
  platform::FakeWindowMetrics metrics;
  plugkit::StandaloneServices services{devices, messages, metrics, {.userFolders = &folders}, {}};
  std::unique_ptr<StandaloneHost> host;
  ProbePlugin* probe = nullptr;
};

TEST_F(StandaloneHostTest, FirstStartWritesTheDefaultsAndPlaysOnTheDefaultDevice) {
  devices.audioDevices[AudioApi::Alsa] = {{3, Device("hw:Mic", 2, 0, true)}, {5, Device("hw:Speakers", 0, 2, false, true)}};
  Build();
  ASSERT_TRUE(host->Bootstrap());
  // Bootstrap alone already writes the file, with the placeholder name still in it. Only
  // ApplyAudioSettings below puts a real device's name there.
  EXPECT_NE(SettingsText().find("outdev=Default Device\r\n"), std::string::npos);
  EXPECT_EQ(probe->hostName, "standalone");
  EXPECT_EQ(host->outputDeviceIds, (std::vector<unsigned>{5}));
  EXPECT_EQ(host->inputDeviceIds, (std::vector<unsigned>{3}));

  ASSERT_TRUE(host->ApplyAudioSettings());
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(Driver().opens.size(), 1u);
  const platform::FakeStreamOpen& open = Driver().opens[0];
  ASSERT_TRUE(open.output.has_value());
  EXPECT_EQ(open.output->deviceId, 5u);
  EXPECT_EQ(open.output->channelCount, 2u);
  EXPECT_EQ(open.output->firstChannel, 0u);
  EXPECT_FALSE(open.input.has_value()) << "the plug-in has no inputs";
  EXPECT_EQ(open.sampleRate, 44100u);
  // The device buffer and the plug-in's block are separate sizes: the stream opens with 512 frames
  // while the plug-in is prepared for 64, so one callback is rendered in eight blocks.
  EXPECT_EQ(open.bufferFrames, 512u);
  EXPECT_EQ(probe->blockFrames, 64);
  EXPECT_EQ(probe->sampleRate, 44100.0);
  // The device that took the place of "Default Device" is saved; no input
  // was needed, so that name stays.
  EXPECT_NE(SettingsText().find("outdev=Speakers\r\n"), std::string::npos) << SettingsText();
  EXPECT_NE(SettingsText().find("indev=Default Device\r\n"), std::string::npos);
  EXPECT_EQ(host->activeSettings, host->currentSettings);
}

TEST_F(StandaloneHostTest, ANameWithABlankAfterItsColonIsFoundAgainOnTheNextStart) {
  // The display name is the text after the colon with its blank kept. Device 6 is the default on
  // purpose: if the blank got lost on the way through the file, " Speakers" would not be found and
  // the stream would open on 6 instead of 5.
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("card: Speakers", 0, 2)}, {6, Device("Other", 0, 2, false, true)}};
  Build();
  host->Bootstrap();
  EXPECT_EQ(host->DisplayNameOfDevice(5), " Speakers");
  EXPECT_EQ(host->DisplayNameOfDevice(6), "Other");
  // An id that no device has gives an empty name rather than a failure.
  EXPECT_EQ(host->DisplayNameOfDevice(99), "");
  host->currentSettings.audioOutputDevice = " Speakers";
  host->StoreSettingsFile();
  host.reset();

  Build();
  host->Bootstrap();
  EXPECT_EQ(host->currentSettings.audioOutputDevice, " Speakers");
  ASSERT_TRUE(host->ApplyAudioSettings());
  EXPECT_EQ(Driver().opens.back().output->deviceId, 5u) << "not replaced by the default";
}

TEST_F(StandaloneHostTest, WithoutTheDeviceOrADefaultTheUserIsToldToCheckTheSettings) {
  // The first text names a device that is absent, the second a driver number with no driver behind
  // it. Speakers is present in both passes but not flagged as default, so nothing can step in for
  // the missing device.
  for (const std::string& settings : {std::string("[audio]\r\ndriver=0\r\noutdev=Gone\r\n"),
                                     std::string("[audio]\r\ndriver=9\r\n")}) {
    SCOPED_TRACE(settings);
    // The fixture's message box lives through both passes, so it is emptied here for the count of
    // one to hold in each.
    messages.shown.clear();
    devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2)}};
    Settings(settings);
    Build();
    host->Bootstrap();
    EXPECT_FALSE(host->ApplyAudioSettings());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please check the audio settings");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].owner, 0u) << "no main window yet";
    host.reset();
  }
  EXPECT_NE(SettingsText().find("driver=9\r\n"), std::string::npos) << "an unknown driver number is kept";
}

TEST_F(StandaloneHostTest, NoIoModeOpensNothingButStillReadsAndWritesTheSettings) {
  Settings("[audio]\r\ndriver=1\r\n[midi]\r\nindev=Keys\r\noutdev=off\r\n");
  devices.midiInputPorts = {"Keys"};
  Build();
  // The flag has to be set before Bootstrap, since that is where the audio driver and the MIDI
  // clients are made. ApplyAudioSettings then returns true without opening anything, so this mode
  // does not count as an error.
  host->noAudioIO = true;
  host->Bootstrap();
  EXPECT_TRUE(host->ApplyAudioSettings());
  EXPECT_TRUE(devices.driversMade.empty());
  EXPECT_TRUE(devices.midiClientsMade.empty());
  EXPECT_TRUE(messages.shown.empty());
  // The port exists, but there is no MIDI client to open it with, so the switch fails. The saved
  // name is still kept, as the next check shows.
  EXPECT_FALSE(host->SwitchMidiPort(kMidiInput, "Keys"));
  EXPECT_NE(SettingsText().find("[midi]\r\nindev=Keys\r\n"), std::string::npos);
  // The file had no audio outdev, so this line is the value used for a missing key. It differs
  // from the "Default Device" that a first start without a file writes.
  EXPECT_NE(SettingsText().find("outdev=Built-in Output\r\n"), std::string::npos) << "read default written back";

  host.reset();
  Build();
  // A screenshot path is enough to put the host into no-I/O mode; noAudioIO is not set on this
  // second host.
  host->screenshotPath = PathOf("shot.png");
  EXPECT_TRUE(host->InNoIoMode());
}

TEST_F(StandaloneHostTest, ASettingsFileThatCannotBeWrittenIsReportedOnceAndTheProgramGoesOn) {
  // A directory in the place of the file makes each write fail. Bootstrap tries one write and
  // StoreSettingsFile a second, yet only one message may appear.
  std::filesystem::create_directories(PathOf("Orrinvale/settings.ini"));
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  Build();
  host->Bootstrap();
  host->StoreSettingsFile();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Error");
  EXPECT_NE(messages.shown[0].text.find("settings.ini"), std::string::npos);
  EXPECT_TRUE(host->ApplyAudioSettings());
}

TEST_F(StandaloneHostTest, ASettingsFileLinkedToAPipeLeavesThePipeAndTellsTheUserWhere) {
  std::filesystem::create_directories(PathOf("Orrinvale"));
  ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(PathOf("pipe"), PathOf("Orrinvale/settings.ini"));
  Build();
  host->Bootstrap();
  EXPECT_EQ(std::filesystem::status(PathOf("pipe")).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("Orrinvale/settings.ini")));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "The settings could not be saved to:\n" + PathOf("Orrinvale/settings.ini") + "\n\nIt is not a regular file");
}

// Device buffers of these sizes render in sub-blocks of at most 64 frames
// that together cover exactly the buffer.
class SubBlockTest : public StandaloneHostTest, public testing::WithParamInterface<unsigned> {};

TEST_P(SubBlockTest, TheBufferRendersInSubBlocksOfAtMost64Frames) {
  const unsigned frames = GetParam();
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  Settings("[audio]\r\noutdev=Speakers\r\nbuffer=" + std::to_string(frames) + "\r\n");
  Build();
  host->Bootstrap();
  ASSERT_TRUE(host->ApplyAudioSettings());
  ASSERT_TRUE(Driver().RunCallback());
  std::vector<int> expected;
  // Full blocks of 64 first, then the rest: 96 frames give 64 and 32, and 1000 frames give fifteen
  // blocks of 64 and one of 40. A buffer of 32 is a single short block.
  for (unsigned start = 0; start < frames; start += 64) expected.push_back(static_cast<int>(std::min(64u, frames - start)));
  EXPECT_EQ(probe->BlockSizes(), expected);
  ASSERT_EQ(Driver().output.size(), 2u * frames);

  // The first buffer rises from 0; the next one is the plug-in's own.
  for (unsigned c = 0; c < 2; ++c) {
    for (unsigned k = 0; k < frames; ++k) {
      // The output holds one channel after the other, so channel c starts at c * frames. The ramp
      // runs over the whole device buffer and does not restart with a sub-block: with 96 frames,
      // sample 64 is 64/96, although it is the first of the second block.
      ASSERT_DOUBLE_EQ(Driver().output[c * frames + k], static_cast<double>(k) / frames) << c << " " << k;
    }
  }
  ASSERT_TRUE(Driver().RunCallback());
  for (const double sample : Driver().output) ASSERT_EQ(sample, 1.0);
}

// Covers a buffer below the block size, one equal to it, exact multiples (128, 8192) and sizes
// that leave a shorter last block (96, 1000).
INSTANTIATE_TEST_SUITE_P(Sizes, SubBlockTest, testing::Values(32u, 64u, 96u, 128u, 1000u, 8192u));

TEST_F(StandaloneHostTest, CallbacksBeforeTheStartReturnedAreSilentAndTheFadeInFollowsThem) {
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  Settings("[audio]\r\noutdev=Speakers\r\nbuffer=64\r\n");
  Build();
  host->Bootstrap();
  // Set after Bootstrap, which makes the driver, and before ApplyAudioSettings, which starts the
  // stream. The early callback must write silence to all 128 samples (two channels of 64) without
  // calling the plug-in, and it must not use up the fade-in.
  devices.lastDriver->callBackDuringStart = true;
  ASSERT_TRUE(host->ApplyAudioSettings());
  ASSERT_EQ(Driver().startOutput.size(), 128u);
  for (const double sample : Driver().startOutput) ASSERT_EQ(sample, 0.0);
  EXPECT_EQ(probe->blocks.load(), 0);
  Driver().RunCallback();
  EXPECT_EQ(Driver().output[0], 0.0);
  EXPECT_DOUBLE_EQ(Driver().output[63], 63.0 / 64.0);
}

TEST_F(StandaloneHostTest, AStopFadesOneBufferOutThenSilenceAndTheCallbackAllocatesNothing) {
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  Settings("[audio]\r\noutdev=Speakers\r\nbuffer=128\r\n");
  Build();
  host->Bootstrap();
  ASSERT_TRUE(host->ApplyAudioSettings());
  // Uses up the fade-in, so the guarded part below measures one steady buffer and one fade-out
  // buffer.
  ASSERT_TRUE(Driver().RunCallback(0.5));
  {
    testsupport::AllocationGuard guard;
    Driver().RunCallback();
    // Setting the flag by hand instead of calling StopAudioStream lets the test choose exactly
    // which buffer fades out.
    host->streamEnding = true;
    Driver().RunCallback();
    EXPECT_EQ(guard.Allocations(), 0);
  }
  // The fall starts one step below full level and ends on exact silence: sample 0 is 127/128 and
  // sample 127 is 0.
  for (unsigned k = 0; k < 128; ++k) ASSERT_DOUBLE_EQ(Driver().output[k], (127.0 - k) / 128.0) << k;
  EXPECT_TRUE(host->fadeOutDone.load());
  Driver().RunCallback(0.5);
  for (const double sample : Driver().output) ASSERT_EQ(sample, 0.0);
  // The fade-out is already done, so StopAudioStream has nothing left to wait for and must close
  // the stream without rendering another block.
  const int blocks = probe->blocks.load();
  host->StopAudioStream();
  EXPECT_EQ(probe->blocks.load(), blocks);
  EXPECT_EQ(Driver().aborts, 1);
  EXPECT_EQ(Driver().closes, 1);
}

TEST_F(StandaloneHostTest, StoppingWaitsForTheFadeOutAndNeverLongerThanItsBound) {
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  Settings("[audio]\r\noutdev=Speakers\r\nbuffer=8192\r\n");
  Build();
  host->Bootstrap();
  ASSERT_TRUE(host->ApplyAudioSettings());
  // Callbacks come from another thread here, as with a real driver, so StopAudioStream can wait on
  // this thread while the fade-out is rendered on the other one.
  Driver().RunCallbacksOnThread();
  host->StopAudioStream();
  EXPECT_TRUE(host->fadeOutDone.load());
  EXPECT_EQ(Driver().closes, 1);

  // A driver that stopped calling back: the wait ends by itself.
  ASSERT_TRUE(host->ApplyAudioSettings());
  // No thread calls back for this second stream, so the fade-out cannot happen. fadeOutDone was
  // true after the first stop; that it ends up false shows the flag is cleared for a new stream.
  // The stream is closed all the same.
  const auto start = std::chrono::steady_clock::now();
  host->StopAudioStream();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(host->fadeOutDone.load());
  EXPECT_EQ(Driver().closes, 2);
}

TEST_F(StandaloneHostTest, ARefusedStreamShowsNoMessageAndAStoppedDriverIsReportedOnce) {
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  Settings("[audio]\r\noutdev=Speakers\r\nsr=96000\r\n");
  Build();
  host->Bootstrap();
  // A refused rate makes ApplyAudioSettings return false without a message box, unlike a missing
  // device, which does show one.
  Driver().refusedRates = {96000};
  EXPECT_FALSE(host->ApplyAudioSettings());
  EXPECT_TRUE(messages.shown.empty());

  host->currentSettings.sampleRate = 48000;
  ASSERT_TRUE(host->ApplyAudioSettings());
  host->CheckStreamAlive();
  EXPECT_TRUE(messages.shown.empty());
  Driver().AbortStream();  // as when the audio server goes away
  host->CheckStreamAlive();
  // The second check finds the same dead stream and must stay quiet, since the check is meant to
  // be repeated and would otherwise open one box after another.
  host->CheckStreamAlive();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Please check the audio settings");
}

TEST_F(StandaloneHostTest, APlugInWithInputsOpensThemAndFallsBackToOutputOnly) {
  devices.audioDevices[AudioApi::Alsa] = {{3, Device("Mic", 2, 0, true)}, {5, Device("Speakers", 0, 2, false, true)}};
  Build("2-2");
  host->Bootstrap();
  ASSERT_TRUE(host->ApplyAudioSettings());
  ASSERT_TRUE(Driver().opens.back().input.has_value());
  EXPECT_EQ(Driver().opens.back().input->deviceId, 3u);
  EXPECT_EQ(host->openedInputChannels.load(), 2);
  EXPECT_NE(SettingsText().find("indev=Mic\r\n"), std::string::npos);
  ASSERT_TRUE(Driver().RunCallback(0.25));
  // The first buffer is scaled by the fade-in, so only the second one can show the input value
  // 0.25 unchanged.
  ASSERT_TRUE(Driver().RunCallback(0.25));
  for (const double sample : Driver().output) ASSERT_EQ(sample, 0.25) << "inputs pass through";
}

TEST_F(StandaloneHostTest, ADriverChangeForgetsTheOldDriversDefaults) {
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  // Both drivers use id 5, but only the ALSA device is flagged as default. If that id survived the
  // driver change, "Gone" would be replaced by "Elsewhere" and the stream would open on a device
  // that is nobody's default.
  devices.audioDevices[AudioApi::Pulse] = {{5, Device("Elsewhere", 0, 2)}};
  Build();
  host->Bootstrap();
  host->currentSettings.driverType = 2;
  host->currentSettings.audioOutputDevice = "Gone";
  host->RecreateAudioDriver();
  host->ScanAudioDevices();
  EXPECT_FALSE(host->defaultOutputDevice.has_value());
  EXPECT_FALSE(host->ApplyAudioSettings()) << "id 5 of the old driver is not this driver's default";
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(StandaloneHostTest, MidiPortsOpenByNameAndMissingOnesBecomeOff) {
  devices.midiInputPorts = {"Keys", "Pad", "Keys"};
  devices.midiOutputPorts = {"Synth"};
  Settings("[midi]\r\nindev=Keys\r\noutdev=Gone\r\n");
  Build();
  host->Bootstrap();
  // "off" comes first in the list, so a name's place is its port number plus one: "Pad" is entry 2
  // but port 1.
  EXPECT_EQ(host->midiInputPortNames, (std::vector<std::string>{"off", "Keys", "Pad", "Keys"}));
  EXPECT_EQ(host->midiOutputPortNames, (std::vector<std::string>{"off", "Synth"}));
  ASSERT_NE(devices.lastMidiInput, nullptr);
  EXPECT_EQ(devices.lastMidiInput->openIndex, 0u) << "the first of two ports with that name";
  EXPECT_EQ(devices.lastMidiInput->ownPortNames.back(), "RtMidi Input");
  EXPECT_FALSE(devices.lastMidiInput->ignoresSysEx);
  EXPECT_TRUE(devices.lastMidiInput->ignoresTiming);
  EXPECT_FALSE(devices.lastMidiInput->ignoresActiveSensing);
  EXPECT_EQ(host->currentSettings.midiOutputPort, "off");
  EXPECT_NE(SettingsText().find("[midi]\r\nindev=Keys\r\noutdev=off\r\n"), std::string::npos) << SettingsText();
  EXPECT_EQ(devices.midiClientsMade[0], std::make_pair(platform::MidiApi::AlsaSequencer, std::string("RtMidi Input Client")));

  const int queries = devices.lastMidiInput->nameQueries;
  EXPECT_TRUE(host->SwitchMidiPort(kMidiInput, "off"));
  EXPECT_FALSE(devices.lastMidiInput->openIndex.has_value());
  // Switching to "off" closes the port without looking through the port names, so the number of
  // name queries stays the same.
  EXPECT_EQ(devices.lastMidiInput->nameQueries, queries);
  EXPECT_TRUE(host->SwitchMidiPort(kMidiInput, "Pad"));
  EXPECT_EQ(devices.lastMidiInput->openIndex, 1u);
  // The port that was open is closed before the new one is tried, so a refusal leaves none open.
  // The host does not go on to the second "Keys" at port 2 either.
  devices.lastMidiInput->refusedPorts = {0};
  EXPECT_FALSE(host->SwitchMidiPort(kMidiInput, "Keys"));
  EXPECT_FALSE(devices.lastMidiInput->openIndex.has_value());
  EXPECT_EQ(host->currentSettings.midiInputPort, "Keys") << "a refused port keeps its name";
}

TEST_F(StandaloneHostTest, MidiClientsFollowTheDriverAndAFailedClientLeavesTheOtherDirectionAlone) {
  Settings("[audio]\r\ndriver=1\r\n");
  // Only the output client fails. The input client is still made, but the list of input names
  // stays empty, without even "off", and a switch of the output to "off" fails for want of a
  // client.
  devices.midiOutputFails = true;
  Build();
  host->Bootstrap();
  EXPECT_EQ(devices.midiClientsMade[0].first, platform::MidiApi::Jack);
  EXPECT_NE(host->midiIn, nullptr);
  EXPECT_EQ(host->midiOut, nullptr);
  EXPECT_TRUE(host->midiInputPortNames.empty());
  EXPECT_FALSE(host->SwitchMidiPort(kMidiOutput, "off"));
}

TEST_F(StandaloneHostTest, IncomingMidiReachesThePlugInAndTheViewAtTheNextBlock) {
  devices.audioDevices[AudioApi::Alsa] = {{5, Device("Speakers", 0, 2, false, true)}};
  devices.midiInputPorts = {"Keys"};
  Settings("[midi]\r\nindev=Keys\r\n");
  Build();
  host->Bootstrap();
  ASSERT_TRUE(host->ApplyAudioSettings());
  platform::FakeMidiInput& input = *devices.lastMidiInput;
  input.Deliver({0x90, 0x3C, 0x64});
  input.Deliver({0xFE});
  input.Deliver({});
  std::vector<std::uint8_t> sysex(512, 0x11);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  input.Deliver(sysex);
  input.Deliver(std::vector<std::uint8_t>(600, 0x22));
  // Delivered messages only wait in a queue; the plug-in sees them when the next audio callback
  // runs. The empty message adds nothing, and the lone 0xFE arrives with its data bytes set to 0.
  EXPECT_EQ(probe->midiCount.load(), 0);
  Driver().RunCallback();

  const std::vector<plugkit::MidiMessage> midi = probe->Midi();
  ASSERT_EQ(midi.size(), 2u);
  EXPECT_EQ(midi[0].status, 0x90);
  EXPECT_EQ(midi[0].data1, 0x3C);
  EXPECT_EQ(midi[0].data2, 0x64);
  EXPECT_EQ(midi[0].sampleOffset, 0);
  EXPECT_EQ(midi[1].status, 0xFE);
  EXPECT_EQ(midi[1].data1, 0);
  ASSERT_EQ(probe->sysexCount.load(), 1) << "600 bytes are dropped";
  EXPECT_EQ(probe->sysexSizes[0], 512);
  EXPECT_EQ(probe->lastSysEx[511], 0xF7);
  EXPECT_EQ(probe->midiRingToView.Count(), 2);
  EXPECT_EQ(probe->sysexRingToView.Count(), 1);
  EXPECT_TRUE(devices.lastMidiOutput->sent.empty()) << "this plug-in sends no MIDI";

  // Between two blocks at most 32 messages and 4 SysEx wait.
  for (int i = 0; i < 40; ++i) input.Deliver({0x90, static_cast<std::uint8_t>(i), 1});
  for (int i = 0; i < 6; ++i) input.Deliver(std::vector<std::uint8_t>(8, 0xF0));
  Driver().RunCallback();
  // The counters run on from the first part: 2 + 32 of the 40 short messages and 1 + 4 of the 6
  // SysEx. What does not fit is dropped, not held back for a later block.
  EXPECT_EQ(probe->midiCount.load(), 2 + 32);
  EXPECT_EQ(probe->sysexCount.load(), 1 + 4);

  host->exiting = true;
  input.Deliver({0x80, 1, 1});
  Driver().RunCallback();
  EXPECT_EQ(probe->midiCount.load(), 2 + 32);
}

TEST_F(StandaloneHostTest, APlugInThatSendsMidiSendsThreeBytesThroughTheOutputClient) {
  devices.midiOutputPorts = {"Synth"};
  Settings("[midi]\r\noutdev=Synth\r\n");
  Build("0-2", true);
  host->Bootstrap();
  // No audio stream runs in this test, so output goes straight to the client without waiting for a
  // block. The sample offset 7 is not sent, and the unused second data byte of 0xC0 goes out as 0.
  EXPECT_TRUE(probe->EmitMidi(plugkit::MidiMessage{7, 0xC0, 5, 0}));
  const std::uint8_t bytes[3] = {0xF0, 0x7E, 0xF7};
  probe->HandleSysExFromView(plugkit::SysExMessage{0, 3, bytes});
  // An empty SysEx is refused and sends nothing, which is why only two messages are counted below.
  EXPECT_FALSE(probe->EmitSysEx(plugkit::SysExMessage{0, 0, bytes}));
  ASSERT_EQ(devices.lastMidiOutput->sent.size(), 2u);
  EXPECT_EQ(devices.lastMidiOutput->sent[0], (std::vector<std::uint8_t>{0xC0, 5, 0}));
  EXPECT_EQ(devices.lastMidiOutput->sent[1], (std::vector<std::uint8_t>{0xF0, 0x7E, 0xF7}));
  host->midiOut.reset();
  host->midiOutForAudio = nullptr;
  EXPECT_FALSE(probe->EmitMidi(plugkit::MidiMessage{0, 0x90, 1, 1}));
}

TEST_F(StandaloneHostTest, TheEditorsResizeScalesTheClientAreaOnly) {
  Build();
  host->noAudioIO = true;
  host->Bootstrap();
  // The host already has this size, so the call reports no change. A real change returns true even
  // without a window, and the view takes the new size.
  EXPECT_FALSE(probe->ResizeHostWindow(1000, 600)) << "the size it has";
  EXPECT_TRUE(probe->ResizeHostWindow(900, 500)) << "no window yet: only the sizes";
  EXPECT_EQ(probe->viewWidth, 900);

  struct NoEvents final : platform::MainWindowEvents {
    void OnCommand(int) override {}
    void OnResized(platform::ResizeKind, int, int) override {}
    void OnScaleChanged() override {}
    void OnCloseRequested() override {}
    void OnTimer(int) override {}
  } events;
  platform::FakeMainWindow window(events);
  host->mainWindow = &window;
  // 144 dpi is 1.5 times the usual 96, so 1000 by 600 becomes 1500 by 900. The menu bar's height
  // is added after the scaling, and the view keeps its unscaled height of 600.
  metrics.dpi[window.Id()] = 144;
  EXPECT_TRUE(probe->ResizeHostWindow(1000, 600));
  ASSERT_EQ(window.resizes.size(), 1u);
  EXPECT_EQ(window.resizes[0], std::make_pair(1500, 900 + platform::FakeMainWindow::kMenuBarHeight));
  EXPECT_EQ(probe->viewHeight, 600);
  // window is a local and is destroyed before the fixture's host, so the pointer has to be cleared
  // while both still exist.
  host->mainWindow = nullptr;
}

}  // namespace
