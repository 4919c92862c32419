// The standalone host against a real JACK server with its dummy driver, as
// tools/test-env starts it (44100 Hz, period 512): the stream on the
// chosen device with its fade-in and fade-out as a JACK client of the test
// records them, a rate the server refuses, no server, MIDI in from a JACK
// sender to the plug-in and its page, MIDI out to a JACK receiver, a
// server that dies mid-stream, and MIDI ports switched while the server's
// graph keeps changing.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RtMidi.h"
#include "app/plugin_app.h"
#include "app/standalone_host.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_ui_scheduler.h"
#include "platform/fake/fake_user_folders.h"
#include "platform/fake/fake_web_services.h"
#include "platform/linux/rt_audio_midi_devices.h"
#include "tests/app/probe_plugin.h"
#include "tests/support/folder_fixture.h"
#include "tests/webview/recording_web_view_host.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using plugkit::StandaloneHost;
using testsupport::ProbePlugin;

// Tests the condition before the deadline, so something already true passes at once, and a
// condition met during the last sleep still counts. The limit does not interrupt done() itself.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A JACK client with two input ports that records what reaches them; the
// host's stream plays into it when it is chosen as the output device.
class Recorder {
 public:
  // Ten seconds at 44100 Hz. Process drops whatever comes after that.
  static constexpr std::size_t kCapacity = 44100 * 10;

  explicit Recorder(const char* name) {
    client_ = jack_client_open(name, JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    for (int c = 0; c < 2; ++c) {
      ports_[c] = jack_port_register(client_, c == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
      // The buffers get their full size before jack_activate, because Process may run on JACK's
      // thread from then on and must not allocate.
      samples_[c].assign(kCapacity, 0.0f);
    }
    jack_set_process_callback(client_, &Recorder::Process, this);
    jack_activate(client_);
  }
  ~Recorder() {
    // Closing the client ends the callbacks, so Process cannot touch the sample buffers while they
    // are destroyed after this body.
    if (client_ != nullptr) jack_client_close(client_);
  }
  bool Valid() const { return client_ != nullptr; }
  std::size_t Frames() const { return frames_.load(); }
  // Channel c from the first frame that was not silent on.
  std::vector<float> FromFirstSound(int c) const {
    const std::size_t frames = Frames();
    std::size_t start = 0;
    while (start < frames && samples_[c][start] == 0.0f) ++start;
    return std::vector<float>(samples_[c].begin() + static_cast<long>(start), samples_[c].begin() + static_cast<long>(frames));
  }

 private:
  static int Process(jack_nframes_t frames, void* data) {
    auto* self = static_cast<Recorder*>(data);
    const std::size_t at = self->frames_.load();
    // Copies only what still fits: after 861 periods of 512 there are 440832 frames, so 168 of the
    // next period are kept and later ones add none.
    const std::size_t n = std::min<std::size_t>(frames, kCapacity - at);
    for (int c = 0; c < 2; ++c) {
      const auto* in = static_cast<const float*>(jack_port_get_buffer(self->ports_[c], frames));
      std::copy(in, in + n, self->samples_[c].begin() + static_cast<long>(at));
    }
    // Stored only after both channels are copied, so a reader that sees the new count also finds
    // the samples below it complete.
    self->frames_.store(at + n);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* ports_[2] = {};
  std::vector<float> samples_[2];
  std::atomic<std::size_t> frames_{0};
};

class StandaloneJackTest : public testsupport::FolderFixture {
 protected:
  StandaloneJackTest() : FolderFixture("standalone-jack-") { folders.localAppData = folder.string(); }

  // Stops after Bootstrap; each test opens the stream itself with ApplyAudioSettings. JACK
  // clients, ports and JACK_DEFAULT_SERVER must be in place before the call, since Bootstrap looks
  // for devices and ports.
  void Start(const std::string& settings, bool sendsMidi = false) {
    std::filesystem::create_directories(PathOf("Orrinvale"));
    Put("Orrinvale/settings.ini", settings);
    host = StandaloneHost::Build(services, [&](const plugkit::InstanceContext& context) {
      auto plugin = std::make_unique<ProbePlugin>(context, "0-2", sendsMidi);
      probe = plugin.get();
      return plugin;
    });
    host->Bootstrap();
  }

  platform::FakeUserFolders folders;
  platform::RtAudioMidiDevices devices;
  platform::FakeMessageBox messages;
  platform::FakeWindowMetrics metrics;
  platform::FakeUiScheduler scheduler;
  testsupport::RecordingHostFactory views;
  plugkit::StandaloneServices services{devices, messages, metrics,
                                       {.uiScheduler = &scheduler, .userFolders = &folders}, views.Factory()};
  std::unique_ptr<StandaloneHost> host;
  ProbePlugin* probe = nullptr;
};

TEST_F(StandaloneJackTest, TheStreamPlaysInSubBlocksAndFadesInAndOutOnTheChosenDevice) {
  // Has to exist before Start, or the host would not find it as an output device.
  Recorder recorder("orrinvale-recorder");
  ASSERT_TRUE(recorder.Valid());
  Start("[audio]\r\ndriver=1\r\noutdev=orrinvale-recorder\r\n");
  ASSERT_NE(std::find_if(host->outputDeviceIds.begin(), host->outputDeviceIds.end(),
                         [&](unsigned id) { return host->DisplayNameOfDevice(id) == "orrinvale-recorder"; }),
            host->outputDeviceIds.end());
  ASSERT_TRUE(host->ApplyAudioSettings());
  EXPECT_TRUE(messages.shown.empty());
  // The server's 512 frames make eight blocks of 64 per callback, so this waits for 20 callbacks,
  // or 10240 frames, enough to keep the two fades well apart.
  ASSERT_TRUE(WaitFor([&] { return probe->blocks.load() >= 8 * 20; })) << "callbacks seen: " << probe->blocks.load() / 8;
  for (const int frames : probe->BlockSizes()) ASSERT_EQ(frames, 64) << "the server's 512 frames in eight sub-blocks";
  host->StopAudioStream();
  EXPECT_TRUE(host->fadeOutDone.load());
  // A period lasts about 11.6 ms, so this gives the recorder time to receive the last buffer and
  // the silence after it.
  std::this_thread::sleep_for(50ms);

  for (int c = 0; c < 2; ++c) {
    // The ramp's first sample is 0 and is skipped as silence, which shifts the indices by one:
    // heard[0] is 1/512 and heard[510] is 511/512.
    const std::vector<float> heard = recorder.FromFirstSound(c);
    ASSERT_GT(heard.size(), 4096u);
    // The first buffer rises from 0 (its first sample is 0) to 511/512.
    for (int k = 1; k < 512; ++k) ASSERT_NEAR(heard[k - 1], k / 512.0, 1e-6) << "channel " << c << " frame " << k;
    EXPECT_EQ(heard[511], 1.0f);
    // The stop's buffer falls to 0; silence follows.
    std::size_t last = heard.size();
    while (last > 0 && heard[last - 1] == 0.0f) --last;
    // last is now one past the final audible sample. The fade-out ends on a 0 that was trimmed
    // with the silence, so its audible part is the 511 samples before last, from 511/512 down to
    // 1/512.
    ASSERT_GT(last, 1024u);
    for (int k = 0; k < 511; ++k) ASSERT_NEAR(heard[last - 511 + k], (511.0 - k) / 512.0, 1e-6) << "frame " << k;
  }
}

TEST_F(StandaloneJackTest, ARateTheServerRefusesGivesTheDriversMessageAndNoBox) {
  Start("[audio]\r\ndriver=1\r\noutdev=system\r\nsr=48000\r\n");
  // The driver reports the refusal on stderr only, so the capture has to begin before the stream
  // is opened.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host->ApplyAudioSettings());
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("\nerrorCallback: "), std::string::npos) << errors;
  EXPECT_NE(errors.find("44100"), std::string::npos) << errors;
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StandaloneJackTest, WithoutAServerTheUserIsToldToCheckTheSettings) {
  const std::string server = getenv("JACK_DEFAULT_SERVER");
  setenv("JACK_DEFAULT_SERVER", "orrinvale-no-such-server", 1);
  Start("[audio]\r\ndriver=1\r\noutdev=system\r\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(host->ApplyAudioSettings());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Put back before the ASSERT below, which may leave the test early, so that later tests in the
  // process reach the shared server again.
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Please check the audio settings");
}

TEST_F(StandaloneJackTest, MidiFromAJackSenderReachesThePlugInAndThePageAndGoesOutAgain) {
  RtMidiOut sender(RtMidi::UNIX_JACK, "orrinvale-midi-sender");
  sender.openVirtualPort("out");
  RtMidiIn receiver(RtMidi::UNIX_JACK, "orrinvale-midi-receiver");
  // The arguments are SysEx, timing and active sensing in this order, so only timing messages are
  // filtered out.
  receiver.ignoreTypes(false, true, false);
  receiver.openVirtualPort("in");
  Start("[audio]\r\ndriver=1\r\noutdev=system\r\n[midi]\r\nindev=orrinvale-midi-sender:out\r\n"
        "outdev=orrinvale-midi-receiver:in\r\n",
        true);
  // A port that is not found would have been replaced by "off".
  EXPECT_EQ(host->currentSettings.midiInputPort, "orrinvale-midi-sender:out") << "the port was found";
  ASSERT_TRUE(host->ApplyAudioSettings());
  probe->AttachEditor(1);
  ASSERT_NE(views.last, nullptr);
  probe->BindUiScheduler(&scheduler);
  std::this_thread::sleep_for(100ms);  // the connections settle

  const std::vector<unsigned char> noteOn{0x90, 0x3C, 0x64};
  sender.sendMessage(&noteOn);
  std::vector<unsigned char> sysex512(512, 0x21);
  sysex512.front() = 0xF0;
  sysex512.back() = 0xF7;
  sender.sendMessage(&sysex512);
  std::vector<unsigned char> sysex600(600, 0x22);
  sysex600.front() = 0xF0;
  sysex600.back() = 0xF7;
  sender.sendMessage(&sysex600);
  ASSERT_TRUE(WaitFor([&] { return probe->midiCount.load() >= 1 && probe->sysexCount.load() >= 1; }));
  // The counts are already reached here. The extra time lets the 600-byte SysEx arrive if the host
  // were to pass it on; without it, a count of 1 would prove little.
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(probe->midiCount.load(), 1);
  EXPECT_EQ(probe->midi[0].status, 0x90);
  EXPECT_EQ(probe->midi[0].data1, 0x3C);
  EXPECT_EQ(probe->midi[0].data2, 0x64);
  EXPECT_EQ(probe->sysexCount.load(), 1) << "the 600-byte SysEx is dropped";
  EXPECT_EQ(probe->sysexSizes[0], 512);

  // The next tick of the service timer shows them on the page.
  scheduler.AdvanceBy(50);
  const std::vector<std::string>& scripts = views.last->scripts;
  // The page gets the bytes in decimal: 0x90, 0x3C and 0x64 are 144, 60 and 100.
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), "SMMFD(144, 60, 100)"), scripts.end());

  // This plug-in sends MIDI: what it consumes leaves through the port.
  std::vector<unsigned char> received;
  EXPECT_TRUE(WaitFor([&] {
    // getMessage does not block and leaves the vector empty when nothing has arrived, so it is
    // polled. The first message out must be the note, which was sent before the SysEx.
    receiver.getMessage(&received);
    return !received.empty();
  }));
  EXPECT_EQ(received, noteOn);
  probe->DetachEditor();
}

// A JACK server of the test's own, started and ended by it.
class OwnJackServer {
 public:
  explicit OwnJackServer(const std::string& name, int period = 256) : name_(name) {
    const std::string command = "exec jackd --no-realtime -n " + name + " -d dummy -r 44100 -p " +
                                std::to_string(period) + " >/dev/null 2>&1";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    if (posix_spawnp(&pid_, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
  }
  ~OwnJackServer() {
    Kill();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
      if (entry.path().filename().string().find(name_) != std::string::npos) std::filesystem::remove_all(entry, ignored);
    }
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  std::string name_;
  pid_t pid_ = 0;
};

// Whether a client can reach the server JACK_DEFAULT_SERVER names.
bool ServerAnswers() {
  return WaitFor([] {
    jack_client_t* probeClient = jack_client_open("orrinvale-probe", JackNoStartServer, nullptr);
    if (probeClient != nullptr) jack_client_close(probeClient);
    return probeClient != nullptr;
  }, 10000ms);
}

TEST_F(StandaloneJackTest, AServerThatDiesMidStreamIsReportedAndNothingHangs) {
  const std::string ownName = "orrinvale-dying-" + std::to_string(getpid());
  OwnJackServer server(ownName);
  const std::string given = getenv("JACK_DEFAULT_SERVER");
  setenv("JACK_DEFAULT_SERVER", ownName.c_str(), 1);
  ASSERT_TRUE(ServerAnswers()) << "the test's own server did not start";
  Start("[audio]\r\ndriver=1\r\noutdev=system\r\n");
  ASSERT_TRUE(host->ApplyAudioSettings());
  ASSERT_TRUE(WaitFor([&] { return probe->blocks.load() > 16; }));

  testing::internal::CaptureStderr();
  server.Kill();
  EXPECT_TRUE(WaitFor([&] {
    host->CheckStreamAlive();
    return !messages.shown.empty();
  }, 10000ms));
  const auto start = std::chrono::steady_clock::now();
  host.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the teardown does not wait on a dead server";
  const std::string errors = testing::internal::GetCapturedStderr();
  setenv("JACK_DEFAULT_SERVER", given.c_str(), 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Please check the audio settings");
  EXPECT_NE(errors.find("errorCallback: "), std::string::npos) << errors;
}

// After each change of the graph the JACK server tells every client in it
// the new latencies; the client library handles that on the client's
// notification thread by walking the client's list of ports, and a client
// that leaves sets it off as its close returns. Opening or closing a port
// on an active client changes that list on the UI thread: unless the MIDI
// clients are inactive then, the two meet within a few hundred rounds.
TEST_F(StandaloneJackTest, MidiPortsOpenAndCloseSafelyWhileTheGraphChanges) {
  const std::string ownName = "orrinvale-busy-" + std::to_string(getpid());
  OwnJackServer server(ownName, 16);
  const std::string given = getenv("JACK_DEFAULT_SERVER");
  setenv("JACK_DEFAULT_SERVER", ownName.c_str(), 1);
  ASSERT_TRUE(ServerAnswers()) << "the test's own server did not start";
  {
    RtMidiOut sender(RtMidi::UNIX_JACK, "orrinvale-midi-sender");
    sender.openVirtualPort("out");
    RtMidiIn receiver(RtMidi::UNIX_JACK, "orrinvale-midi-receiver");
    receiver.openVirtualPort("in");
    Start("[audio]\r\ndriver=1\r\noutdev=system\r\n");
    for (int round = 0; round < 1000; ++round) {
      jack_client_t* passing = jack_client_open("orrinvale-passing", JackNoStartServer, nullptr);
      ASSERT_NE(passing, nullptr);
      jack_activate(passing);
      jack_client_close(passing);
      ASSERT_TRUE(host->SwitchMidiPort(plugkit::kMidiInput, "off"));
      ASSERT_TRUE(host->SwitchMidiPort(plugkit::kMidiOutput, "off"));
      ASSERT_TRUE(host->SwitchMidiPort(plugkit::kMidiInput, "orrinvale-midi-sender:out")) << "round " << round;
      ASSERT_TRUE(host->SwitchMidiPort(plugkit::kMidiOutput, "orrinvale-midi-receiver:in")) << "round " << round;
    }
    host.reset();
  }
  setenv("JACK_DEFAULT_SERVER", given.c_str(), 1);
}

}  // namespace
