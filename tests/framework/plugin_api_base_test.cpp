/*
 * Drives a small plug-in object through its API base class and checks the calls to the host, the
 * scripts to the web view and the sound of an audio block. Time comes from a fake scheduler, so a
 * timer tick happens exactly when a test advances it. View and audio side meet in rings: entries
 * from the view wait for ProcessBlock, and entries for the view wait for the tick, which empties
 * those rings before it runs the idle tick. The plug-in logs what happens to it in an event list,
 * which tests compare in order.
 */
#include "framework/plugin_api_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_ui_scheduler.h"
#include "platform/fake/recording_log_sink.h"
#include "tests/framework/test_plugin.h"
#include "tests/support/allocation_guard.h"
#include "tests/webview/recording_web_view_host.h"

namespace plugkit {
namespace {

using testsupport::TestApiPlugin;
using testsupport::TestPlugin;

constexpr platform::NativeWindow kParentWindow = 0x2a00007;

// Gives each test a fresh plug-in on a fake scheduler and a recording host. The scheduler and the
// host factory are declared before the plug-in, so they outlive it even when a test ends without
// TearDown's reset having anything left to do.
class PluginAPIBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    plugin = std::make_unique<TestPlugin>(TestPlugin::Config(), Context(&scheduler));
    // Taken right after construction: tests that build more objects share this factory, and `host`
    // must go on pointing at the host of `plugin`.
    host = hosts.last;
  }
  void TearDown() override { plugin.reset(); }

  // The services of an object made on `ticks` with this test's web view
  // hosts.
  InstanceContext Context(platform::UiScheduler* ticks) {
    InstanceContext context;
    context.services.uiScheduler = ticks;
    context.webViewHostFactory = hosts.Factory();
    return context;
  }
  // Counts over the whole event list, so the result is a running total and not the ticks since the
  // last call.
  static int IdleTicks(const TestPlugin& p) {
    return static_cast<int>(std::count(p.events.begin(), p.events.end(), "idle tick"));
  }

  // Opens the editor so that scripts reach the recording host.
  void OpenEditor() {
    plugin->AttachEditor(kParentWindow);
    // Drops whatever opening the editor sent, so that a test's expected scripts start with its own
    // first action.
    host->scripts.clear();
  }
  // Advances by exactly one interval, 50 ms, which fires each running timer of this scheduler
  // once.
  void Tick() { scheduler.AdvanceBy(PluginAPIBase::kServiceTimerIntervalMs); }
  std::vector<std::string> EventsSince(std::size_t first) const {
    return {plugin->events.begin() + static_cast<std::ptrdiff_t>(first), plugin->events.end()};
  }
  const double* Left() const { return plugin->Output(0); }
  const double* Right() const { return plugin->Output(1); }

  platform::FakeUiScheduler scheduler;
  testsupport::RecordingHostFactory hosts;
  std::unique_ptr<TestPlugin> plugin;
  testsupport::RecordingWebViewHost* host = nullptr;
};

TEST_F(PluginAPIBaseTest, TakesItsIdentityAndLimitsFromTheConfig) {
  EXPECT_EQ(plugin->displayName, "Test Plugin");
  EXPECT_EQ(plugin->productTitle, "Test Product");
  EXPECT_EQ(plugin->makerName, "Test Maker");
  EXPECT_EQ(plugin->pluginId, 0x57767274);  // 'Wvrt'
  EXPECT_EQ(plugin->makerId, 0x4b4c5051);   // 'KLPQ'
  // One byte each for major, minor and patch: 1.0.8 packs to 0x010008, the same form PackVersion
  // gives.
  EXPECT_EQ(plugin->versionCode, 0x010008);
  EXPECT_TRUE(plugin->hasEditor);
  EXPECT_FALSE(plugin->hostCanResize);
  EXPECT_EQ(plugin->api, PluginApi::Standalone);
  EXPECT_EQ(plugin->hostCode, HostCode::NotIdentified);
  EXPECT_EQ(plugin->ParamCount(), TestPlugin::kParamCount);
  EXPECT_EQ(plugin->PresetCount(), 1);
  EXPECT_EQ(plugin->viewWidth, 1328);
  EXPECT_EQ(plugin->viewHeight, 747);
  // The limits are a third and three times the default size: 1328 / 3 cut to a whole number is
  // 442, 1328 * 3 is 3984, and 747 gives 249 and 2241.
  EXPECT_EQ(plugin->viewMinWidth, 442);
  EXPECT_EQ(plugin->viewMaxWidth, 3984);
  EXPECT_EQ(plugin->viewMinHeight, 249);
  EXPECT_EQ(plugin->viewMaxHeight, 2241);

  // A ring has one slot more than it can hold. Later tests fit 512 parameter changes into 513
  // slots, 32 MIDI messages into 33 and 4 SysEx messages into 5.
  EXPECT_EQ(plugin->paramRingToView.SlotCount(), 513);
  EXPECT_EQ(plugin->midiRingFromView.SlotCount(), 33);
  EXPECT_EQ(plugin->midiRingToView.SlotCount(), 33);
  EXPECT_EQ(plugin->sysexRingFromView.SlotCount(), 5);
  EXPECT_EQ(plugin->sysexRingToView.SlotCount(), 5);

  // The constructor itself launches the timer, and a second one on the same scheduler would double
  // the tick rate, hence the exact count of one.
  ASSERT_NE(plugin->timer, nullptr);
  ASSERT_EQ(scheduler.RunningTimers().size(), 1u);
  EXPECT_EQ(scheduler.IntervalOf(scheduler.RunningTimers()[0]), 50);
}

TEST_F(PluginAPIBaseTest, EditorLimitsMayComeInEitherOrder) {
  PluginConfig config = TestPlugin::Config();
  // With minimum and maximum exchanged, the object must still end up with the smaller number as
  // its minimum; otherwise no size could satisfy both limits.
  std::swap(config.editorMinWidth, config.editorMaxWidth);
  std::swap(config.editorMinHeight, config.editorMaxHeight);
  TestPlugin swapped(config, Context(&scheduler));
  EXPECT_EQ(swapped.viewMinWidth, 442);
  EXPECT_EQ(swapped.viewMaxWidth, 3984);
  EXPECT_EQ(swapped.viewMinHeight, 249);
  EXPECT_EQ(swapped.viewMaxHeight, 2241);
}

TEST_F(PluginAPIBaseTest, IdentityTextsAreCutTo128BytesOfWholeCharacters) {
  PluginConfig config = TestPlugin::Config();
  const std::string ascii(200, 'a');
  // A cut at 128 bytes would keep the first byte of the two-byte character and leave invalid
  // UTF-8, so the text has to end one byte earlier, at 127.
  const std::string straddling = std::string(127, 'b') + "\xc3\xa9" + "tail";  // U+00E9 at bytes 127..128
  config.displayName = ascii.c_str();
  config.productTitle = straddling.c_str();
  // A null text is accepted and reads as empty.
  config.makerName = nullptr;
  TestPlugin cut(config, Context(&scheduler));
  EXPECT_EQ(cut.displayName, std::string(128, 'a'));
  EXPECT_EQ(cut.productTitle, std::string(127, 'b'));
  EXPECT_EQ(cut.makerName, "");
}

TEST_F(PluginAPIBaseTest, SetHostIdentifiesTheHostThenAppliesQuirksBeforeHostKnown) {
  plugin->SetHost("standalone", PackVersion(1, 0, 8));
  EXPECT_EQ(plugin->hostName, "standalone");
  EXPECT_EQ(plugin->hostCode, HostCode::Standalone);
  EXPECT_EQ(plugin->hostVersionCode, 0x010008);
  // The order matters to a plug-in class: when it hears that the host is known, the quirks for
  // that host are already in force.
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"quirks", "host known"}));

  plugin->SetHost(nullptr, 0);
  EXPECT_EQ(plugin->hostName, "");
  // Unknown means that a name was given and not recognized, null included. NotIdentified, the
  // starting value, means that SetHost has not been called yet.
  EXPECT_EQ(plugin->hostCode, HostCode::Unknown);
}

TEST_F(PluginAPIBaseTest, TickDrainsEveryRingForTheViewBeforeTheIdleTick) {
  OpenEditor();
  plugin->QueueParamForView(TestPlugin::kGain, 0.25, false);
  plugin->QueueParamForView(TestPlugin::kMode, 0.5, true);  // a host's normalized value: stored as 2
  plugin->midiRingToView.Push(MidiMessage{0, 0x90, 60, 100});
  const std::uint8_t bytes[] = {0xf0, 0x01, 0xf7};
  plugin->sysexRingToView.Push(0, 3, bytes);

  // One millisecond short of the interval nothing may leave the rings; the next millisecond
  // completes the 50 and fires the tick.
  scheduler.AdvanceBy(49);
  EXPECT_TRUE(plugin->events.empty());
  scheduler.AdvanceBy(1);
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"param to view 0", "param to view 1", "midi to view 60",
                                                      "sysex to view 3", "idle tick"}));
  // Scripts carry normalized positions: the choice stored as 2 in a range of 0 to 4 goes out as
  // 0.5 again. The SysEx entry adds an event but no script here, and the last script belongs to
  // the idle tick.
  EXPECT_EQ(host->scripts, (std::vector<std::string>{"SPVFD(0, 0.250000)", "SPVFD(1, 0.500000)",
                                                     "SMMFD(144, 60, 100)", "SAMFD(77, 0, '')"}));
  EXPECT_EQ(plugin->paramRingToView.Count(), 0);
  EXPECT_EQ(plugin->midiRingToView.Count(), 0);
  EXPECT_EQ(plugin->sysexRingToView.Count(), 0);

  Tick();
  EXPECT_EQ(plugin->events.back(), "idle tick");
  // Five events from the first tick and one idle tick from the second: nothing that was drained is
  // delivered twice.
  EXPECT_EQ(plugin->events.size(), 6u);
}

TEST_F(PluginAPIBaseTest, EntriesPushedWhileTheTickDrainsGoOutInTheSameTick) {
  plugin->midiRingToView.Push(MidiMessage{0, 0x90, 1, 1});
  plugin->duringMidiToView = [](TestPlugin& p, const MidiMessage& message) {
    // Each delivered message below 3 queues its successor while the ring is being drained. The
    // condition ends the chain at 3; without it, every delivery would queue another one.
    if (message.data1 < 3) p.midiRingToView.Push(MidiMessage{0, 0x90, static_cast<std::uint8_t>(message.data1 + 1), 1});
  };
  Tick();
  EXPECT_EQ(plugin->events,
            (std::vector<std::string>{"midi to view 1", "midi to view 2", "midi to view 3", "idle tick"}));
}

TEST_F(PluginAPIBaseTest, SixHundredChangesBetweenTicksDeliverTheFirst512InOrder) {
  OpenEditor();
  {
    // Queuing must not allocate, since changes can come from the audio step. The guard has its own
    // scope because the string work further down does allocate.
    testsupport::AllocationGuard guard;
    // The values 0.000 to 0.599 are distinct and inside the gain's range, so each delivered number
    // tells which call it came from.
    for (int i = 0; i < 600; ++i) plugin->QueueParamForView(TestPlugin::kGain, i / 1000.0, false);
    EXPECT_EQ(guard.Allocations(), 0);
  }
  Tick();
  ASSERT_EQ(host->scripts.size(), 513u);  // 512 values and the idle tick's message
  for (int i = 0; i < 512; ++i) {
    char expected[40];
    std::snprintf(expected, sizeof expected, "SPVFD(0, %.6f)", i / 1000.0);
    ASSERT_EQ(host->scripts[i], expected);
  }
  host->scripts.clear();
  Tick();
  // The 88 changes that found the ring full are gone for good: the next tick brings just its idle
  // message.
  EXPECT_EQ(host->scripts, (std::vector<std::string>{"SAMFD(77, 0, '')"}));
}

TEST_F(PluginAPIBaseTest, QueueParamForViewDropsIndicesThatNameNoParameter) {
  // These are the nearest indices outside the valid range, one below 0 and one past the last
  // parameter.
  plugin->QueueParamForView(-1, 0.5, true);
  plugin->QueueParamForView(TestPlugin::kParamCount, 0.5, false);
  EXPECT_EQ(plugin->paramRingToView.Count(), 0);
}

TEST_F(PluginAPIBaseTest, MidiAndSysExFromTheViewAreQueuedForTheAudioSideUpToTheRingSize) {
  for (int i = 0; i < 40; ++i) plugin->HandleMidiFromView(MidiMessage{0, 0xb0, static_cast<std::uint8_t>(i), 64});
  EXPECT_EQ(plugin->midiRingFromView.Count(), 32);

  std::vector<std::uint8_t> tooLong(513, 0x11);
  // A message too long for a ring entry is dropped whole; a shortened SysEx message would lack its
  // end byte.
  plugin->HandleSysExFromView(SysExMessage{0, 513, tooLong.data()});
  EXPECT_EQ(plugin->sysexRingFromView.Count(), 0);
  const std::uint8_t bytes[] = {0xf0, 0x42, 0xf7};
  // Six messages meet room for four, so the two newest are lost and the oldest stays first in
  // line.
  for (int i = 0; i < 6; ++i) plugin->HandleSysExFromView(SysExMessage{i, 3, bytes});
  EXPECT_EQ(plugin->sysexRingFromView.Count(), 4);
  SysExCopy first;
  ASSERT_TRUE(plugin->sysexRingFromView.Pop(first));
  EXPECT_EQ(first.size, 3);
  EXPECT_EQ(std::memcmp(first.data, bytes, 3), 0);

  // The audio step passes the MIDI through, which the next tick shows.
  {
    testsupport::AllocationGuard guard;
    // With no host changes this block only has the rings to deal with, and taking entries out must
    // not allocate either.
    plugin->ProcessBlock(nullptr, 0, 64);
    EXPECT_EQ(guard.Allocations(), 0);
  }
  EXPECT_EQ(plugin->midiRingFromView.Count(), 0);
  Tick();
  // 32 passed-through MIDI messages plus one idle tick. The SysEx messages still queued before the
  // block leave no event.
  EXPECT_EQ(plugin->events.size(), 33u);
  EXPECT_EQ(plugin->events[0], "midi to view 0");
  EXPECT_EQ(plugin->events[31], "midi to view 31");
}

TEST_F(PluginAPIBaseTest, SetParamFromViewStoresReportsAppliesAndKeepsTheViewsValue) {
  // 0.6 of five entries is 2.4, which the choice rounds to 2.
  plugin->SetParamFromView(TestPlugin::kMode, 0.6);
  EXPECT_EQ(plugin->GetParam(TestPlugin::kMode)->value.load(), 2.0);
  // The host hears the position just as the view sent it, 0.6, while the parameter and the sound
  // engine get the rounded 2.
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"report 1 0.6"}));
  ASSERT_EQ(plugin->applied.size(), 1u);
  EXPECT_EQ(plugin->applied[0].paramIdx, TestPlugin::kMode);
  EXPECT_EQ(plugin->applied[0].origin, ChangeOrigin::UI);
  EXPECT_EQ(plugin->applied[0].value, 2.0);
  EXPECT_EQ(plugin->applied[0].eventsSoFar, 1u);  // after the host was told
  EXPECT_EQ(plugin->mode, 2.0);

  // A plug-in class that changes the value while applying it does not win.
  plugin->duringApply = [](TestPlugin& p, int idx) { p.GetParam(idx)->value.store(4.0); };
  // The position 0.25 means entry 1 of 0 to 4. The hook stores 4 during the apply step, so the 1
  // found afterwards shows that the view's value is written again once applying is done.
  plugin->SetParamFromView(TestPlugin::kMode, 0.25);
  EXPECT_EQ(plugin->GetParam(TestPlugin::kMode)->value.load(), 1.0);
}

TEST_F(PluginAPIBaseTest, SetParamFromViewClampsThePositionBeforeTheHostAndTheParameterSeeIt) {
  // An overshooting position is pulled to the nearest end, 1.5 to 1 and -0.25 to 0, before
  // anything is reported, so host and parameter never disagree about it.
  plugin->SetParamFromView(TestPlugin::kGain, 1.5);
  EXPECT_EQ(plugin->GetParam(TestPlugin::kGain)->value.load(), 1.0);
  plugin->SetParamFromView(TestPlugin::kMode, -0.25);
  EXPECT_EQ(plugin->GetParam(TestPlugin::kMode)->value.load(), 0.0);
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"report 0 1", "report 1 0"}));
  ASSERT_EQ(plugin->applied.size(), 2u);
  EXPECT_EQ(plugin->applied[0].value, 1.0);
}

TEST_F(PluginAPIBaseTest, SetParamFromViewIgnoresPositionsThatAreNotFiniteAndUnknownIndices) {
  // A start value that is neither end of the range: had a bad position been clamped, 0 or 1 would
  // stand here instead of 0.3.
  plugin->GetParam(TestPlugin::kGain)->value.store(0.3);
  // Infinities are ignored like NaN and not clamped to an end, because they carry no usable
  // position.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    plugin->SetParamFromView(TestPlugin::kGain, bad);
  }
  plugin->SetParamFromView(-1, 0.5);
  plugin->SetParamFromView(TestPlugin::kParamCount, 0.5);
  EXPECT_EQ(plugin->GetParam(TestPlugin::kGain)->value.load(), 0.3);
  EXPECT_TRUE(plugin->events.empty());
  EXPECT_TRUE(plugin->applied.empty());
}

TEST_F(PluginAPIBaseTest, ViewRequestsReachTheHostFacingOperations) {
  plugin->BeginEditFromView(2);
  plugin->EndEditFromView(2);
  // With false as the last argument the request succeeds without going to the host, so no 800x600
  // event follows. With true it goes there, and the host's answer becomes the result.
  EXPECT_TRUE(plugin->RequestEditorResize(800, 600, false));
  EXPECT_TRUE(plugin->RequestEditorResize(900, 700, true));
  plugin->resizeAnswer = false;
  EXPECT_FALSE(plugin->RequestEditorResize(1000, 800, true));
  plugin->HandleMessageFromView(5, 6, 3, "abc");
  plugin->GetParam(TestPlugin::kGain)->value.store(0.5);
  plugin->ReportAllParamsToHost();
  EXPECT_EQ(plugin->events,
            (std::vector<std::string>{"begin 2", "end 2", "resize 900x700", "resize 1000x800", "message 5 6 abc",
                                      "report 0 0.5", "report 1 0", "report 2 0"}));
}

TEST_F(PluginAPIBaseTest, StateMatchesComparesAsFloatsAndPriorityParamsAreTheFirstOnes) {
  plugin->GetParam(TestPlugin::kGain)->value.store(0.1);
  // Comparison starts at index 1, so the -9 is skipped. Adding 1e-9 to 0.1 is less than a float
  // can resolve there, so both round to the same float and count as equal.
  const double same[] = {-9.0, 0.1 + 1e-9, 0.0, 0.0};
  const double differs[] = {0.1, 0.0, 1.0};
  EXPECT_TRUE(plugin->StateMatches(same, 1));
  EXPECT_FALSE(plugin->StateMatches(differs, 0));

  std::vector<int> priority{9};
  // The indices are appended, so the 9 already in the list stays in front.
  plugin->CollectPriorityParams(2, priority);
  EXPECT_EQ(priority, (std::vector<int>{9, 0, 1}));
  // Asking for as many as there are parameters adds nothing, so the list keeps its three entries.
  plugin->CollectPriorityParams(TestPlugin::kParamCount, priority);
  EXPECT_EQ(priority.size(), 3u);
}

// Each object ticks on the scheduler it was given: ids the two fakes hand
// out alike never reach the other object.
TEST_F(PluginAPIBaseTest, TwoObjectsOnTwoSchedulersTickIndependently) {
  platform::FakeUiScheduler otherScheduler;
  TestPlugin other(TestPlugin::Config(), Context(&otherScheduler));
  // A precondition of the test: both fakes must have handed out the same timer id, or a mix-up
  // between the two objects could not show.
  ASSERT_EQ(scheduler.RunningTimers(), otherScheduler.RunningTimers());

  scheduler.AdvanceBy(150);
  EXPECT_EQ(IdleTicks(*plugin), 3);
  EXPECT_EQ(IdleTicks(other), 0);
  otherScheduler.AdvanceBy(50);
  EXPECT_EQ(IdleTicks(*plugin), 3);
  EXPECT_EQ(IdleTicks(other), 1);
}

// A plug-in's host gives its run loop only after the constructor has
// launched the timer (CLAP timer-support at init, a VST3 view's run loop).
TEST_F(PluginAPIBaseTest, ATimerLaunchedBeforeItsSchedulerTicksOnceItArrives) {
  TestPlugin late(TestPlugin::Config(), Context(nullptr));
  ASSERT_NE(late.timer, nullptr);
  // Declared after `late` and therefore destroyed before it. The rebinding further down must
  // detach this loop first, or the timer would keep a dangling scheduler.
  platform::FakeUiScheduler runLoop;
  // Time that passes before binding is not made up for: the 100 ms after it give 2 ticks, not 12.
  runLoop.AdvanceBy(500);
  EXPECT_EQ(IdleTicks(late), 0);

  late.BindUiScheduler(&runLoop);
  EXPECT_EQ(late.services.uiScheduler, &runLoop);
  runLoop.AdvanceBy(100);
  EXPECT_EQ(IdleTicks(late), 2);

  // The view goes and takes its run loop along; a later one takes over.
  late.BindUiScheduler(nullptr);
  // Binding to null stops the timer on the old scheduler but keeps it ready, so the next binding
  // resumes without a new launch.
  EXPECT_TRUE(runLoop.RunningTimers().empty());
  late.BindUiScheduler(&scheduler);
  scheduler.AdvanceBy(50);
  EXPECT_EQ(IdleTicks(late), 3);
}

TEST_F(PluginAPIBaseTest, DestroyingOneObjectLeavesTheOtherTicking) {
  platform::FakeUiScheduler otherScheduler;
  auto onOther = std::make_unique<TestPlugin>(TestPlugin::Config(), Context(&otherScheduler));
  TestPlugin sameScheduler(TestPlugin::Config(), Context(&scheduler));
  // Removes one of two timers on the same scheduler; the remaining object must still get both of
  // its ticks in 100 ms.
  plugin.reset();
  onOther.reset();
  EXPECT_TRUE(otherScheduler.RunningTimers().empty());
  scheduler.AdvanceBy(100);
  EXPECT_EQ(IdleTicks(sameScheduler), 2);
}

TEST_F(PluginAPIBaseTest, EachObjectLogsToItsOwnSinkUntilPointedElsewhere) {
  platform::RecordingLogSink first;
  platform::RecordingLogSink second;
  InstanceContext context = Context(&scheduler);
  context.services.logSink = &first;
  TestPlugin logged(TestPlugin::Config(), context);
  logged.SetHost("Bitwig Studio", PackVersion(5, 1, 0));
  logged.PointLogAt(&second);
  logged.SetHost("REAPER", 0);
  // A copy, because its size serves at the end to prove that nothing more arrived. The last line
  // is examined since construction may have logged earlier ones.
  const std::vector<std::string> firstTexts = first.Texts();
  ASSERT_FALSE(firstTexts.empty());
  EXPECT_NE(firstTexts.back().find("host_known:Bitwig Studio:v5.1.0"), std::string::npos) << firstTexts.back();
  ASSERT_EQ(second.Texts().size(), 1u);
  EXPECT_NE(second.Texts()[0].find("REAPER"), std::string::npos);
  EXPECT_EQ(logged.services.logSink, &second);
  plugin->SetHost("Ardour", 0);
  EXPECT_EQ(first.Texts().size(), firstTexts.size()) << "another object's lines go elsewhere";
}

TEST_F(PluginAPIBaseTest, DestructionHaltsTheTimer) {
  ASSERT_EQ(scheduler.RunningTimers().size(), 1u);
  plugin.reset();
  EXPECT_TRUE(scheduler.RunningTimers().empty());
  // Advances past the next due time with the object gone. A timer left behind would call into
  // freed memory here.
  Tick();
}

// The whole chain: the page sets a value, the host automates one, the view
// hears of it on the tick, the state goes out and comes back, and the sound
// follows every step.
TEST_F(PluginAPIBaseTest, ChainFromPageToSoundToStateAndBack) {
  plugin->SetHost("Bitwig Studio", PackVersion(5, 1, 0));
  OpenEditor();
  plugin->events.clear();

  // The page's value takes effect at once, without waiting for a tick or a block: the host is told
  // and the sound engine's gain is set before the call returns.
  plugin->HandlePageMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})");
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"report 0 0.5"}));
  EXPECT_EQ(plugin->gain, 0.5);

  const TestApiPlugin::HostChange automation{TestPlugin::kMode, 0.75, 17};
  plugin->HandlePageMessage(R"({"msg":"SMMFUI","statusByte":144,"dataByte1":64,"dataByte2":90})");
  {
    testsupport::AllocationGuard guard;
    plugin->ProcessBlock(&automation, 1, 64);
    EXPECT_EQ(guard.Allocations(), 0);
  }
  EXPECT_EQ(plugin->applied.back().origin, ChangeOrigin::Host);
  // 0.75 of the choice's range 0 to 4 is 3. The 1.5 expected on the right channel matches gain 0.5
  // times mode 3.
  EXPECT_EQ(plugin->mode, 3.0);
  EXPECT_EQ(Left()[0], 0.5);
  EXPECT_EQ(Right()[63], 1.5);

  host->scripts.clear();
  Tick();
  // The host's change and the passed-through note reach the view. The gain is absent because the
  // view set it itself and needs no echo.
  EXPECT_EQ(host->scripts,
            (std::vector<std::string>{"SPVFD(1, 0.750000)", "SMMFD(144, 64, 90)", "SAMFD(77, 0, '')"}));

  StateChunk saved;
  ASSERT_TRUE(plugin->SaveState(saved));
  // Four bytes of tag, then three parameters of eight bytes each: 28.
  EXPECT_EQ(saved.Size(), 4 + 3 * 8);

  plugin->HandlePageMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":1.0})");
  // Parameter 2 at 1 silences the output even though the gain has just gone to full, hence the 0.0
  // below.
  plugin->HandlePageMessage(R"({"msg":"SPVFUI","paramIdx":2,"value":1})");
  plugin->ProcessBlock(nullptr, 0, 64);
  EXPECT_EQ(Left()[0], 0.0);

  plugin->applied.clear();
  ASSERT_EQ(plugin->LoadState(saved, 0), saved.Size());
  EXPECT_EQ(plugin->applied.size(), 3u);
  EXPECT_EQ(plugin->applied[0].origin, ChangeOrigin::Preset);
  plugin->ProcessBlock(nullptr, 0, 64);
  EXPECT_EQ(Left()[0], 0.5);
  EXPECT_EQ(Right()[0], 1.5);

  // A wrapper tells the view after a load.
  host->scripts.clear();
  // The values go out at once and straight from the parameters; no tick is needed.
  plugin->OnStateLoaded();
  EXPECT_EQ(host->scripts, (std::vector<std::string>{"SPVFD(0, 0.500000)", "SPVFD(1, 0.750000)",
                                                     "SPVFD(2, 0.000000)"}));

  // A state of another plug-in changes nothing.
  StateChunk foreign;
  foreign.AppendBytes("Xyz1", 4);
  foreign.AppendValue(0.9);
  plugin->applied.clear();
  // The tag has to be checked before any value is read, because the base class announces its
  // parameters even when reading fails.
  EXPECT_EQ(plugin->LoadState(foreign, 0), -1);
  EXPECT_TRUE(plugin->applied.empty());
  EXPECT_EQ(plugin->gain, 0.5);

  // The preset slot goes through the plug-in class's own layout.
  ASSERT_TRUE(plugin->RecallPreset(0));
  // Equal size shows that the slot holds the tag too. This first recall captured the state; the
  // second one below brings the gain back from 0 to 0.5.
  EXPECT_EQ(plugin->presetSlots[0]->chunk.Size(), saved.Size());
  plugin->SetParamFromView(TestPlugin::kGain, 0.0);
  ASSERT_TRUE(plugin->RecallPreset(0));
  EXPECT_EQ(plugin->gain, 0.5);
}

}  // namespace
}  // namespace plugkit
