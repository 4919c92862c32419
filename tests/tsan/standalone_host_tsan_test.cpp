// The standalone host's three threads at once: a driver thread calling the
// audio callback, a MIDI input thread delivering notes and SysEx, and the
// UI thread starting and stopping the stream (the fade-out handshake),
// switching MIDI ports and running the service timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/standalone_host.h"
#include "platform/fake/fake_audio_midi_devices.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_ui_scheduler.h"
#include "platform/fake/fake_web_services.h"
#include "tests/app/probe_plugin.h"

namespace {

using namespace std::chrono_literals;

// Twenty rounds of start, overlap and stop run on the test's own thread while a second thread
// delivers MIDI until `playing` goes false. Each round restarts the stream, sets the driver's
// callbacks going, advances the scheduler in five 50 ms steps, switches the MIDI output and then
// stops. The fade-out flag is checked after every stop, and the probe's counters after the MIDI
// thread has ended.
TEST(StandaloneHostThreads, StreamMidiAndTheUiThreadShareOnlyAtomicsAndRings) {
  platform::FakeAudioMidiDevices devices;
  devices.audioDevices[platform::AudioApi::Alsa] = {{1, {"Speakers", 0, 2, false, true, {44100}}}};
  devices.midiInputPorts = {"Keys", "Pad"};
  devices.midiOutputPorts = {"Synth"};
  platform::FakeMessageBox messages;
  platform::FakeWindowMetrics metrics;
  platform::FakeUiScheduler scheduler;
  plugkit::StandaloneServices services{devices, messages, metrics, {.uiScheduler = &scheduler}, {}};
  testsupport::ProbePlugin* probe = nullptr;
  std::unique_ptr<plugkit::StandaloneHost> host =
      plugkit::StandaloneHost::Build(services, [&](const plugkit::InstanceContext& context) {
        auto plugin = std::make_unique<testsupport::ProbePlugin>(context, "0-2", true);
        probe = plugin.get();
        return plugin;
      });
  host->currentSettings.midiInputPort = "Keys";
  host->currentSettings.bufferSize = 128;
  host->Bootstrap();
  // Taken after Bootstrap, with "Keys" chosen as the port beforehand. The MIDI thread keeps this
  // reference through all rounds.
  platform::FakeMidiInput& input = *devices.lastMidiInput;

  std::atomic<bool> playing{true};
  std::thread midiThread([&] {
    const std::vector<std::uint8_t> note{0x90, 60, 100};
    const std::vector<std::uint8_t> sysex(64, 0xF0);
    for (int i = 0; playing.load(); ++i) {
      // Messages 0, 8, 16 and so on are SysEx and the seven between are notes, so both paths run
      // against the callback.
      input.Deliver(i % 8 == 0 ? sysex : note);
      std::this_thread::sleep_for(100us);
    }
  });
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(host->ApplyAudioSettings());
    devices.lastDriver->RunCallbacksOnThread();
    for (int tick = 0; tick < 5; ++tick) {
      scheduler.AdvanceBy(50);
      std::this_thread::sleep_for(1ms);
    }
    // Even rounds select "off" and odd rounds "Synth", so the port changes each round before the
    // stream is stopped.
    host->SwitchMidiPort(plugkit::kMidiOutput, round % 2 ? "Synth" : "off");
    host->StopAudioStream();
    EXPECT_TRUE(host->fadeOutDone.load()) << "round " << round;
  }
  // Without this the MIDI loop would not end and join would block. The join comes before
  // host.reset() because the thread still uses `input`, and the counters are read before it
  // because the host owns the plugin behind `probe`.
  playing = false;
  midiThread.join();
  EXPECT_GT(probe->midiCount.load(), 0);
  EXPECT_GT(probe->sysexCount.load(), 0);
  host.reset();
}

}  // namespace
