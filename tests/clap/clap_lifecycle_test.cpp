// PluginCLAP's life cycle, host services and main-thread tasks under the
// strict host, over a test plug-in.
#include <gmock/gmock.h>

#include <cmath>
#include <thread>

#include "clap/ext/latency.h"
#include "clap/ext/note-ports.h"
#include "clap/missing_ext/audio_ports_config.h"
#include "clap/missing_ext/render.h"
#include "clap/missing_ext/tail.h"
#include "tests/clap/clap_wrapper_fixture.h"
#include "tests/clap/harness/event_lists.h"

namespace clapharness {
namespace {

using testing::Contains;

// Takes the wrapped test plug-in through its life cycle and compares return values, the plug-in's
// recorded fields and the host's recorded calls and logs with what is expected. Calls made through
// P() go straight to the plug-in and may break the order CLAP demands, while the host_ helpers
// walk the regular path. Make, MakeInitialized and MakeProcessing choose how far the plug-in has
// come when a test begins. Edits and latency changes are also made from other threads, joined at
// once, so that the route through the task queue gives the same result on every run. Parameterised
// suites vary the host's offers and the plug-in's layouts.
TEST_F(ClapWrapperTest, CallsOutOfOrderAreRefusedAndLoggedAsHostMisbehaviour) {
  Make();
  // Before init both calls are refused, yet they leave no line in the expected log, which begins
  // with the second init.
  EXPECT_FALSE(P()->activate(P(), 48000.0, 1, 512));
  EXPECT_FALSE(P()->start_processing(P()));
  ASSERT_TRUE(host_->Init());
  EXPECT_FALSE(P()->init(P()));
  P()->deactivate(P());
  // process, stop_processing and reset belong to the audio thread, so they are made there and the
  // state is the only thing wrong with them.
  host_->OnAudioThread([&] {
    const clap_process process{};
    EXPECT_EQ(P()->process(P(), &process), CLAP_PROCESS_ERROR);
    P()->stop_processing(P());
    P()->reset(P());
  });
  // NaN fails every ordered comparison, so a plain test for rates at or below zero would let it
  // through.
  for (double rate : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(P()->activate(P(), rate, 1, 512)) << rate;
  EXPECT_FALSE(P()->activate(P(), 48000.0, 1, 0));
  EXPECT_FALSE(P()->activate(P(), 48000.0, 64, 32));
  // 0x80000000 is 2147483648, one more than a signed 32-bit frame count can hold.
  EXPECT_FALSE(P()->activate(P(), 48000.0, 1, 0x80000000u));
  ASSERT_TRUE(host_->Activate(48000.0, 1, 256));
  EXPECT_FALSE(P()->activate(P(), 48000.0, 1, 256));
  ASSERT_TRUE(host_->StartProcessing());
  host_->OnAudioThread([&] {
    EXPECT_FALSE(P()->start_processing(P()));
    EXPECT_EQ(P()->process(P(), nullptr), CLAP_PROCESS_ERROR);
    clap_process tooLong{};
    // One frame more than the 256 that activate allowed.
    tooLong.frames_count = 257;
    EXPECT_EQ(P()->process(P(), &tooLong), CLAP_PROCESS_ERROR);
  });
  // The refused deactivate must leave the plug-in active, or the audio thread would go on with a
  // plug-in that had been torn down under it.
  P()->deactivate(P());
  EXPECT_TRUE(plugin_->IsActive());
  EXPECT_EQ(plugin_->renderedFrames.size(), 0u);
  // The log is compared as a whole, so order and number both count. The six activate lines are the
  // three bad rates followed by the three bad frame counts: a maximum of 0, a minimum of 64 above
  // a maximum of 32, and the oversized maximum.
  const std::vector<std::string> expected = {
      "5 host called clap_plugin.init twice",
      "5 host called clap_plugin.deactivate while not active",
      "5 host called clap_plugin.process while not processing",
      "5 host called clap_plugin.stop_processing while not processing",
      "5 host called clap_plugin.reset while not active",
      "5 host called clap_plugin.activate with an unusable sample rate or frame count",
      "5 host called clap_plugin.activate with an unusable sample rate or frame count",
      "5 host called clap_plugin.activate with an unusable sample rate or frame count",
      "5 host called clap_plugin.activate with an unusable sample rate or frame count",
      "5 host called clap_plugin.activate with an unusable sample rate or frame count",
      "5 host called clap_plugin.activate with an unusable sample rate or frame count",
      "5 host called clap_plugin.activate while active",
      "5 host called clap_plugin.start_processing while processing",
      "5 host called clap_plugin.process without a process record",
      "5 host called clap_plugin.process with more frames than activate allowed",
      "5 host called clap_plugin.deactivate while processing",
  };
  EXPECT_EQ(host_->Logs(), expected);
}

// The change list is emptied after init so that it holds only what activate announces. The maximum
// frame count, 300 here, becomes the block size. Each activate announces all parameters once with
// origin Reset and resets once, so after two of them the list holds 2 * kParamCount entries; the
// host's own reset then raises the reset count from 2 to 3.
TEST_F(ClapWrapperTest, ActivateAdoptsTheBlockAnnouncesEveryParameterAndResets) {
  MakeInitialized();
  plugin_->changes.clear();
  ASSERT_TRUE(host_->Activate(44100.0, 32, 300));
  EXPECT_EQ(plugin_->sampleRate, 44100.0);
  EXPECT_EQ(plugin_->blockFrames, 300);
  EXPECT_EQ(plugin_->resets, 1);
  ASSERT_EQ(plugin_->changes.size(), static_cast<std::size_t>(TestClapPlugin::kParamCount));
  for (const TestClapPlugin::Change& change : plugin_->changes) EXPECT_EQ(change.origin, plugkit::ChangeOrigin::Reset);
  host_->Deactivate();
  ASSERT_TRUE(host_->Activate(48000.0, 1, 64));
  EXPECT_EQ(plugin_->resets, 2);
  EXPECT_EQ(plugin_->changes.size(), 2u * TestClapPlugin::kParamCount);
  host_->Reset();
  EXPECT_EQ(plugin_->resets, 3);
}

// The same kind of edit takes two routes. While processing, the edit from another thread waits for
// the next process call and needs no callback. Once processing has stopped it is queued as a
// main-thread task, and the host is asked for a callback. The host never pumps that callback here,
// so the task is still waiting when destroy begins.
TEST_F(ClapWrapperTest, DestroyRunsQueuedTasksWithoutCallingTheHost) {
  MakeProcessing();
  std::thread([&] { plugin_->BeginHostEdit(TestClapPlugin::kGain); }).join();
  EXPECT_EQ(host_->CountOf("request_callback"), 0);  // processing: the next process delivers it
  host_->StopProcessing();
  std::thread([&] { plugin_->EndHostEdit(TestClapPlugin::kGain); }).join();
  EXPECT_EQ(host_->CountOf("request_callback"), 1);
  // Only the second edit is in the queue; the first never became a task.
  EXPECT_EQ(plugin_->QueuedTaskCount(), 1);
  host_->Destroy();
  // The queued flush request ran inside destroy and asked nothing of the host.
  EXPECT_EQ(host_->CountOf("params.request_flush"), 0);
}

// The plug-in is destroyed in the state MakeProcessing left it in. Its own stop and deactivate on
// the way out must not be logged as host misbehaviour, hence the empty log.
TEST_F(ClapWrapperTest, DestroyWhileProcessingStopsAndDeactivatesFirst) {
  MakeProcessing();
  host_->DestroyAsIs();
  EXPECT_EQ(host_->Logs(), std::vector<std::string>{});
}

// One plug-in configuration with the extension ids that must answer and those that must return
// null. The options start with the layout list and the plug-in kind, followed by the switches for
// MIDI input and MIDI output.
struct OfferedCase {
  const char* name;
  TestClapPlugin::Options options;
  std::vector<const char*> offered;
  std::vector<const char*> notOffered;
};

class ClapOfferedExtensions : public ClapWrapperTest, public testing::WithParamInterface<OfferedCase> {};

TEST_P(ClapOfferedExtensions, AnswerWhileTheirSwitchHolds) {
  MakeInitialized({}, GetParam().options);
  for (const char* id : GetParam().offered) EXPECT_NE(P()->get_extension(P(), id), nullptr) << id;
  for (const char* id : GetParam().notOffered) EXPECT_EQ(P()->get_extension(P(), id), nullptr) << id;
}

// Ids are matched whole: clap.latency answers while clap.latency/2 and the empty id do not. Either
// MIDI direction alone is enough for note ports, and an empty layout list takes away both audio
// port extensions.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ClapOfferedExtensions,
    testing::Values(
        OfferedCase{"Instrument",
                    {},
                    {"clap.latency", "clap.tail", "clap.render", "clap.state", "clap.params", "clap.audio-ports",
                     "clap.audio-ports-config", "clap.gui"},
                    {"clap.note-ports", "clap.track-info/1", "clap.voice-info", "clap.state-context/2", "clap.latency/2",
                     "", "clap.thread-pool", "clap.preset-load"}},
        OfferedCase{"MidiIn", {"0-2", plugkit::PluginKind::Instrument, true, false}, {"clap.note-ports"}, {}},
        OfferedCase{"MidiOut", {"0-2", plugkit::PluginKind::Instrument, false, true}, {"clap.note-ports"}, {}},
        OfferedCase{"NoLayouts",
                    {"", plugkit::PluginKind::MidiEffect, true, true},
                    {"clap.note-ports"},
                    {"clap.audio-ports", "clap.audio-ports-config"}}),
    [](const auto& info) { return std::string(info.param.name); });

// CLAP lets the host hear of a latency change only inside activate.
TEST_F(ClapWrapperTest, LatencyChangeWhileActiveRestartsAndIsReportedByTheNextActivate) {
  MakeInitialized();
  ASSERT_TRUE(host_->Activate(48000.0, 1, 512));
  const auto& latency = Ext<clap_plugin_latency>(CLAP_EXT_LATENCY);
  EXPECT_EQ(latency.get(P()), 0u);
  // While active, the new latency is only held back and a restart requested. The host goes on
  // reading 0 until the next activate, so the value never changes under a running host.
  plugin_->ChangeLatency(64);
  EXPECT_THAT(host_->Calls(), Contains("request_restart"));
  EXPECT_EQ(host_->CountOf("latency.changed"), 0);
  EXPECT_EQ(latency.get(P()), 0u);
  // Deactivating alone announces nothing; the change is delivered inside the activate that
  // follows.
  host_->Deactivate();
  EXPECT_EQ(host_->CountOf("latency.changed"), 0);
  ASSERT_TRUE(host_->Activate(48000.0, 1, 512));
  EXPECT_EQ(host_->CountOf("latency.changed"), 1);
  EXPECT_EQ(latency.get(P()), 64u);
  // A further cycle with nothing pending must not announce again, so both counts stay at 1.
  host_->Deactivate();
  ASSERT_TRUE(host_->Activate(48000.0, 1, 512));
  EXPECT_EQ(host_->CountOf("latency.changed"), 1);
  EXPECT_EQ(host_->CountOf("request_restart"), 1);
}

// An inactive plug-in needs no restart, and no main-thread task is queued either: PumpMainThread
// finds nothing to run. The value simply waits, and activate both announces and reports it.
TEST_F(ClapWrapperTest, LatencyChangeWhileInactiveOffTheMainThreadWaitsForActivate) {
  MakeInitialized();
  std::thread([&] { plugin_->ChangeLatency(12); }).join();
  EXPECT_FALSE(host_->PumpMainThread());
  EXPECT_EQ(host_->CountOf("latency.changed"), 0);
  EXPECT_EQ(host_->CountOf("request_restart"), 0);
  ASSERT_TRUE(host_->Activate(48000.0, 1, 512));
  EXPECT_EQ(host_->CountOf("latency.changed"), 1);
  EXPECT_EQ(Ext<clap_plugin_latency>(CLAP_EXT_LATENCY).get(P()), 12u);
}

// A host with gaps in its latency and tail extensions, and the exact log lines that the whole
// sequence of changes must leave.
struct HostGapCase {
  const char* name;
  HostOptions host;
  std::vector<std::string> logs;
};

class ClapHostGaps : public ClapWrapperTest, public testing::WithParamInterface<HostGapCase> {};

// A host extension that lacks a function counts as absent and is reported.
TEST_P(ClapHostGaps, LatencyAndTailChangesReportPartialHosts) {
  MakeInitialized(GetParam().host);
  plugin_->ChangeLatency(5);
  plugin_->ChangeTailLength(100);
  ASSERT_TRUE(host_->Activate(48000.0, 1, 64));
  host_->Deactivate();
  EXPECT_EQ(host_->CountOf("latency.changed"), 0);
  // Without a usable tail extension the change is dropped and not left pending for a later process
  // call.
  EXPECT_FALSE(plugin_->tailChanged.load());
  EXPECT_FALSE(plugin_->hostHasTail.load());
  EXPECT_EQ(host_->Logs(), GetParam().logs);
}

// Sets only the two offers; the rest of the options keep their defaults.
HostOptions Without(Offer latency, Offer tail) {
  HostOptions options;
  options.latency = latency;
  options.tail = tail;
  return options;
}

// An absent extension is passed over in silence, a partial one is logged. The number of lines
// matters: one for latency and two for tail over the whole sequence.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ClapHostGaps,
    testing::Values(HostGapCase{"Absent", Without(Offer::Absent, Offer::Absent), {}},
                    HostGapCase{"Partial",
                                Without(Offer::Partial, Offer::Partial),
                                {"5 clap_host_latency is partially implemented",
                                 "5 clap_host_tail is partially implemented",
                                 "5 clap_host_tail is partially implemented"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClapWrapperTest, WithoutAHostLogMessagesGoToStandardError) {
  HostOptions options;
  options.log = Offer::Absent;
  options.latency = Offer::Partial;
  MakeInitialized(options);
  // Capturing begins after init, so the text holds only the message that ChangeLatency causes.
  // Unlike the lines in the host's log, it carries no severity number in front.
  testing::internal::CaptureStderr();
  plugin_->ChangeLatency(5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "clap_host_latency is partially implemented\n");
}

// INT32_MAX stands for an endless tail and is reported as UINT32_MAX, negative lengths as 0, and
// other lengths unchanged. This host offers the tail extension, so the changes stay flagged for
// delivery.
TEST_F(ClapWrapperTest, TailReportsInt32MaxAsInfinite) {
  MakeInitialized();
  const auto& tail = Ext<clap_plugin_tail>(CLAP_EXT_TAIL);
  for (auto [frames, reported] : {std::pair{0, 0u}, {3, 3u}, {48000, 48000u}, {INT32_MAX, UINT32_MAX}, {-5, 0u}}) {
    plugin_->ChangeTailLength(frames);
    EXPECT_EQ(tail.get(P()), reported) << frames;
  }
  EXPECT_TRUE(plugin_->tailChanged.load());
}

// A refused mode leaves the one before it in force: offline survives the 2, and realtime survives
// the -1. Both refusals are logged with the number the host passed.
TEST_F(ClapWrapperTest, RenderModesSetTheOfflineFlagAndUnknownModesAreRefused) {
  MakeInitialized();
  const auto& render = Ext<clap_plugin_render>(CLAP_EXT_RENDER);
  EXPECT_FALSE(render.has_hard_realtime_requirement(P()));
  EXPECT_TRUE(render.set(P(), CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(plugin_->isOffline);
  EXPECT_FALSE(render.set(P(), 2));
  EXPECT_TRUE(plugin_->isOffline);
  EXPECT_TRUE(render.set(P(), CLAP_RENDER_REALTIME));
  EXPECT_FALSE(plugin_->isOffline);
  EXPECT_FALSE(render.set(P(), -1));
  EXPECT_EQ(host_->Logs(), (std::vector<std::string>{
                               "5 host called clap_plugin_render.set_mode with an unknown mode : 2",
                               "5 host called clap_plugin_render.set_mode with an unknown mode : -1"}));
}

TEST_F(ClapWrapperTest, HostNameAndVersionAreKnownFromConstruction) {
  HostOptions options;
  options.name = "REAPER";
  options.version = "1.2.3";
  // Make stops short of init, so the name and version must already have been read when the plug-in
  // was constructed.
  Make(options);
  EXPECT_EQ(plugin_->hostName, "REAPER");
  EXPECT_EQ(plugin_->hostVersionCode, 66051);
  // The code is major * 65536 + minor * 256 + patch: 1.2.3 gives 65536 + 512 + 3 = 66051, and 2.10
  // gives 131072 + 2560 = 133632. Missing parts count as 0, a fourth part and a trailing suffix
  // are ignored, and text that does not start with a number, or null, gives 0.
  for (auto [text, code] : {std::pair<const char*, int>{"", 0}, {nullptr, 0}, {"5", 327680}, {"2.10", 133632},
                            {"x.2.3", 0}, {"1.2.3.4", 66051}, {"7.1-beta", 459008}}) {
    EXPECT_EQ(plugkit::PluginCLAP::HostVersionCode(text), code) << (text ? text : "null");
  }
}

// What the host says about the track, and the layout that init must pick. Layouts are separated by
// spaces and written as inputs-outputs, with a dot between the buses of one side: 2.2-2 has two
// stereo inputs and one stereo output.
struct TrackCase {
  const char* name;
  const char* layouts;
  plugkit::PluginKind kind;
  Offer trackInfo;
  bool answers;
  std::uint64_t flags;
  int channels;
  // Index into layouts counted from 0; in "2-2 1-1" a mono track selects 1.
  int selected;
};

class ClapTrackInfo : public ClapWrapperTest, public testing::WithParamInterface<TrackCase> {};

// The choice is made during init, so the host's answers have to be set before MakeInitialized.
TEST_P(ClapTrackInfo, InitSelectsTheLayoutForTheTracksChannels) {
  const TrackCase& c = GetParam();
  HostOptions options;
  options.trackInfo = c.trackInfo;
  options.trackInfoAnswers = c.answers;
  options.trackInfoFlags = c.flags;
  options.trackChannels = c.channels;
  MakeInitialized(options, {c.layouts, c.kind});
  EXPECT_EQ(plugin_->ioConfigIdx, c.selected);
}

// The channel count is believed only when this flag is set. NoChannelFlag reports one channel
// without it and still gets the stereo layout.
constexpr std::uint64_t kHasChannels = CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;

// Where the host gives no usable channel count, stereo is assumed: "1-1 2-2" yields index 1. Among
// layouts that fit, the one with the fewest buses wins, and an instrument prefers the layout
// without inputs. When nothing fits, as with four channels against "1-1", the first layout is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Tracks, ClapTrackInfo,
    testing::Values(
        TrackCase{"MonoTrackGetsStereo", "0-2", plugkit::PluginKind::Instrument, Offer::Complete, true, kHasChannels, 1, 0},
        TrackCase{"MonoEffect", "2-2 1-1", plugkit::PluginKind::Effect, Offer::Complete, true, kHasChannels, 1, 1},
        TrackCase{"NoTrackInfo", "1-1 2-2", plugkit::PluginKind::Effect, Offer::Absent, true, kHasChannels, 1, 1},
        TrackCase{"NoAnswer", "1-1 2-2", plugkit::PluginKind::Effect, Offer::Complete, false, kHasChannels, 1, 1},
        TrackCase{"NoChannelFlag", "1-1 2-2", plugkit::PluginKind::Effect, Offer::Complete, true, 0, 1, 1},
        TrackCase{"SixChannels", "2-2 6-6", plugkit::PluginKind::Effect, Offer::Complete, true, kHasChannels, 6, 1},
        TrackCase{"FewestBuses", "2.2-2 2-2.2 2-2", plugkit::PluginKind::Effect, Offer::Absent, true, 0, 2, 2},
        TrackCase{"InstrumentWithSidechain", "2-2 0-2", plugkit::PluginKind::Instrument, Offer::Absent, true, 0, 2, 1},
        TrackCase{"NothingMatches", "1-1", plugkit::PluginKind::Effect, Offer::Complete, true, kHasChannels, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A partial extension is treated like an absent one, so stereo is assumed and index 1 chosen. The
// single log line shows that it is reported once.
TEST_F(ClapWrapperTest, IncompleteTrackInfoIsReportedAndIgnored) {
  HostOptions options;
  options.trackInfo = Offer::Partial;
  MakeInitialized(options, {"1-1 2-2", plugkit::PluginKind::Effect});
  EXPECT_EQ(plugin_->ioConfigIdx, 1);
  EXPECT_EQ(host_->Logs(), std::vector<std::string>{"5 clap_host_track_info is partially implemented"});
}

// A page edit while the host does not process asks for a flush.
TEST_F(ClapWrapperTest, PageEditsWhileNotProcessingReachTheHostThroughFlush) {
  MakeInitialized();
  plugin_->BeginHostEdit(TestClapPlugin::kGain);
  plugin_->ReportParamToHost(TestClapPlugin::kGain, 0.75);
  plugin_->ReportParamToHost(TestClapPlugin::kMode, 1.0);
  plugin_->EndHostEdit(TestClapPlugin::kGain);
  // One request for each edit: begin, two values and end.
  EXPECT_EQ(host_->CountOf("params.request_flush"), 4);
  OutputEvents out;
  host_->Flush(nullptr, out.List());
  ASSERT_EQ(out.Count(), 4u);
  EXPECT_EQ(out.At(0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.As<clap_event_param_gesture>(0).param_id, 0u);
  EXPECT_EQ(out.At(1)->type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.As<clap_event_param_value>(1).value, 0.75);
  // Events carry the parameter's own range and not the page's 0 to 1: the 1.0 reported for kMode
  // arrives as 2.0, while 0.75 for kGain stays as it is.
  EXPECT_EQ(out.As<clap_event_param_value>(2).value, 2.0);
  // In CLAP a note id of -1 addresses no particular note.
  EXPECT_EQ(out.As<clap_event_param_value>(2).note_id, -1);
  EXPECT_EQ(out.At(3)->type, CLAP_EVENT_PARAM_GESTURE_END);
  // A flush belongs to no audio block, so there is no sample offset to give and the time is 0
  // throughout.
  for (std::size_t i = 0; i < out.Count(); ++i) {
    EXPECT_EQ(out.At(i)->time, 0u);
    EXPECT_EQ(out.At(i)->space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(out.At(i)->flags, 0u);
  }
  // The size has to cover the full event and not just its header, since a host may copy events by
  // this field.
  EXPECT_EQ(out.At(0)->size, sizeof(clap_event_param_gesture));
  EXPECT_EQ(out.At(1)->size, sizeof(clap_event_param_value));
}

// How a host answers the question which thread is calling, and whether it runs the callback from
// inside request_callback.
struct TaskHostCase {
  const char* name;
  Offer threadCheck;
  bool callbackAtOnce;
};

class ClapTaskHosts : public ClapWrapperTest, public testing::WithParamInterface<TaskHostCase> {};

// Without thread-check every task is queued; a host that runs the callback
// from inside request_callback finds the queue unlocked.
TEST_P(ClapTaskHosts, FlushRequestsArriveOnTheMainThread) {
  HostOptions options;
  options.threadCheck = GetParam().threadCheck;
  options.callbackAtOnce = GetParam().callbackAtOnce;
  MakeInitialized(options);
  // One edit comes from the main thread and one from another, so with a working thread check a
  // direct and a queued request are both covered.
  plugin_->BeginHostEdit(TestClapPlugin::kGain);
  std::thread([&] { plugin_->EndHostEdit(TestClapPlugin::kGain); }).join();
  // A callback may leave more to do, so the host pumps until nothing is left.
  while (host_->PumpMainThread()) {
  }
  EXPECT_EQ(host_->CountOf("params.request_flush"), 2);
  EXPECT_EQ(plugin_->QueuedTaskCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ClapTaskHosts,
                         testing::Values(TaskHostCase{"ThreadCheck", Offer::Complete, false},
                                         TaskHostCase{"NoThreadCheck", Offer::Absent, false},
                                         TaskHostCase{"NoThreadCheckCallbackAtOnce", Offer::Absent, true},
                                         TaskHostCase{"PartialThreadCheck", Offer::Partial, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Asking for the current size, 800x600, succeeds without troubling the host. A new size reaches
// the host once and is also kept as the view size.
TEST_F(ClapWrapperTest, ResizeRequestsGoToTheHostOnlyWhenTheSizeChanges) {
  MakeInitialized();
  EXPECT_TRUE(plugin_->ResizeHostWindow(TestClapPlugin::kEditorWidth, TestClapPlugin::kEditorHeight));
  EXPECT_TRUE(plugin_->ResizeHostWindow(1000, 700));
  EXPECT_EQ(plugin_->viewWidth, 1000);
  EXPECT_EQ(plugin_->viewHeight, 700);
  EXPECT_EQ(host_->CountOf("gui.request_resize 1000x700"), 1);
  EXPECT_EQ(host_->CountOf("gui.request_resize 800x600"), 0);
}

}  // namespace
}  // namespace clapharness
