// The CLAP wrapper with its two threads at once: the host's main thread
// makes page edits, tail changes and state saves and reads parameters,
// while the audio thread processes blocks with host automation and writes
// the edits out.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/process.h"
#include "tests/clap/test_clap_plugin.h"

namespace {

// A host that offers no extensions and ignores requests. The request callbacks are still set,
// because the plug-in may call them at any time and a null pointer would crash.
clap_host QuietHost() {
  clap_host host{};
  host.clap_version = CLAP_VERSION;
  host.name = "tsan";
  host.vendor = "";
  host.url = "";
  host.version = "1.0.0";
  host.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
  host.request_restart = [](const clap_host*) {};
  host.request_process = [](const clap_host*) {};
  host.request_callback = [](const clap_host*) {};
  return host;
}

TEST(ClapWrapperThreads, PageEditsAndStateWhileTheAudioThreadProcesses) {
  const clap_host host = QuietHost();
  plugkit::InstanceContext context;
  context.clapHost = &host;
  // Not deleted here: a CLAP plug-in is released through its record's destroy, the last call of
  // the test.
  auto* plugin = new clapharness::TestClapPlugin(context, {});
  const clap_plugin* record = plugin->ClapPlugin();
  ASSERT_TRUE(record->init(record));
  // Blocks may have 1 to 256 frames; the audio thread uses the largest size. Activation comes
  // before the thread starts, since CLAP allows processing only while the plug-in is active.
  ASSERT_TRUE(record->activate(record, 48000.0, 1, 256));
  const auto* params = static_cast<const clap_plugin_params*>(record->get_extension(record, CLAP_EXT_PARAMS));
  const auto* state = static_cast<const clap_plugin_state*>(record->get_extension(record, CLAP_EXT_STATE));

  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  std::atomic<int> eventsOut{0};
  std::thread audio([&] {
    record->start_processing(record);
    std::vector<float> left(256);
    std::vector<float> right(256);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer output{channels, nullptr, 2, 0, 0};
    clap_event_param_value change{};
    // The fields are size, time, event space, type and flags. Time 0 puts the change at the first
    // frame of the block.
    change.header = {sizeof change, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    change.param_id = clapharness::TestClapPlugin::kGain;
    // The list always holds one event, the one ctx points to. The audio thread changes its value
    // between blocks, so no other thread touches it.
    clap_input_events in{&change, [](const clap_input_events*) -> std::uint32_t { return 1; },
                         [](const clap_input_events* list, std::uint32_t) {
                           return static_cast<const clap_event_header*>(list->ctx);
                         }};
    // Counts what the plug-in sends out and accepts every event.
    clap_output_events out{&eventsOut, [](const clap_output_events* list, const clap_event_header*) {
                             static_cast<std::atomic<int>*>(list->ctx)->fetch_add(1, std::memory_order_relaxed);
                             return true;
                           }};
    clap_process process{};
    process.frames_count = 256;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &in;
    process.out_events = &out;
    // Runs at least 200 blocks, even if the main thread is done sooner.
    for (int block = 0; !stop.load() || block < 200; ++block) {
      change.value = (block % 100) / 100.0;
      record->process(record, &process);
      // Set after a whole block, so the main thread's edits begin while processing is under way.
      started.store(true);
    }
    // CLAP wants start_processing and stop_processing on the audio thread, so both are called
    // here.
    record->stop_processing(record);
  });

  while (!started.load()) std::this_thread::yield();
  for (int i = 0; i < 2000; ++i) {
    plugin->BeginHostEdit(clapharness::TestClapPlugin::kMode);
    // Goes through 0, 0.5 and 1, so each edit brings a value other than the last.
    plugin->ReportParamToHost(clapharness::TestClapPlugin::kMode, (i % 3) / 2.0);
    plugin->EndHostEdit(clapharness::TestClapPlugin::kMode);
    plugin->ChangeTailLength(i);
    double value = 0;
    params->get_value(record, clapharness::TestClapPlugin::kGain, &value);
    // Saves in 20 of the 2000 rounds, in between the edits.
    if (i % 100 == 0) {
      std::vector<std::uint8_t> saved;
      clap_ostream stream{&saved, [](const clap_ostream* s, const void* data, std::uint64_t size) -> std::int64_t {
                            auto* bytes = static_cast<std::vector<std::uint8_t>*>(s->ctx);
                            bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                                          static_cast<const std::uint8_t*>(data) + size);
                            // Reports every byte as taken, so the plug-in has no rest to write
                            // again.
                            return static_cast<std::int64_t>(size);
                          }};
      EXPECT_TRUE(state->save(record, &stream));
    }
  }
  stop.store(true);
  audio.join();
  // Output events show that the audio thread did write to the host while the test ran.
  EXPECT_GT(eventsOut.load(), 0);
  // Deactivation has to wait for the join, as the audio thread must have left process by then.
  record->deactivate(record);
  record->destroy(record);
}

}  // namespace
