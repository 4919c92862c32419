// PluginCLAP's process over a test plug-in: transport, buffers of both
// sample sizes, events in and out, tail reports, and no allocation.
#include <thread>

#include "core/iparam.h"
#include "tests/clap/clap_wrapper_fixture.h"
#include "tests/clap/harness/process_block.h"

namespace clapharness {
namespace {

using Samples = ProcessBlock::Samples;
// Holds exactly in both float and double, as do its products with the test inputs, so the samples
// can be compared with EXPECT_EQ rather than a tolerance.
constexpr double kGainPlain = 0.5;  // the default, 0.25 of 0..2 normalized

struct TransportCase {
  const char* name;
  clap_event_transport transport;
  plugkit::TransportInfo expected;
};

// Fills in every field whatever the flags say, so that a case with a flag left out shows the
// matching fields being ignored rather than merely absent.
clap_event_transport Transport(std::uint32_t flags) {
  clap_event_transport transport{};
  transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  transport.flags = flags;
  transport.tempo = 93.5;
  // One second in CLAP's fixed-point time; the cases that set the seconds flag expect it back as
  // sample 48000.
  transport.song_pos_seconds = CLAP_SECTIME_FACTOR;
  transport.song_pos_beats = 3 * CLAP_BEATTIME_FACTOR;
  transport.bar_start = 2 * CLAP_BEATTIME_FACTOR;
  // Half a beat. The factor is a power of two, so the integer division loses nothing and 0.5 can
  // be expected exactly.
  transport.loop_start_beats = CLAP_BEATTIME_FACTOR / 2;
  transport.loop_end_beats = 8 * CLAP_BEATTIME_FACTOR;
  transport.tsig_num = 7;
  transport.tsig_denom = 8;
  return transport;
}

// Expected values, where -1 stands for a position or loop point the host did not give. Six doubles
// stand in a row, so a swapped pair would compile; keep to the order of the signature.
plugkit::TransportInfo Info(double bpm, double sampleTime, double beat, double bar, double loopStart, double loopEnd,
                            int top, int bottom, bool playing, bool looping) {
  plugkit::TransportInfo info;
  info.bpm = bpm;
  info.sampleTime = sampleTime;
  info.beatTime = beat;
  info.barStartBeat = bar;
  info.loopStartBeat = loopStart;
  info.loopEndBeat = loopEnd;
  info.meterTop = top;
  info.meterBottom = bottom;
  info.isPlaying = playing;
  info.isLooping = looping;
  return info;
}

class ClapTransport : public ClapWrapperTest, public testing::WithParamInterface<TransportCase> {};

// Compares every field, not just those the flags cover, since a field without its flag has to come
// out at its default.
TEST_P(ClapTransport, IsRewrittenWholeFromTheHostsFlags) {
  MakeProcessing();
  ProcessBlock block(64, {2});
  block.SetTransport(GetParam().transport);
  host_->Process(block.Process());
  const plugkit::TransportInfo& got = plugin_->transport;
  const plugkit::TransportInfo& want = GetParam().expected;
  EXPECT_EQ(got.bpm, want.bpm);
  EXPECT_EQ(got.sampleTime, want.sampleTime);
  EXPECT_EQ(got.beatTime, want.beatTime);
  EXPECT_EQ(got.barStartBeat, want.barStartBeat);
  EXPECT_EQ(got.loopStartBeat, want.loopStartBeat);
  EXPECT_EQ(got.loopEndBeat, want.loopEndBeat);
  EXPECT_EQ(got.meterTop, want.meterTop);
  EXPECT_EQ(got.meterBottom, want.meterBottom);
  EXPECT_EQ(got.isPlaying, want.isPlaying);
  EXPECT_EQ(got.isLooping, want.isLooping);
  // No transport is set on this second block, and the tempo has to survive it: in the TempoOnly
  // case bpm stays 93.5 and does not drop back to 120.
  ProcessBlock without(64, {2});
  host_->Process(without.Process());
  EXPECT_EQ(plugin_->transport.bpm, want.bpm);
}

// Without their flags, tempo reads 120 and the meter 4/4, although the record carries 93.5 and
// 7/8. Each timeline flag brings in only its own fields: seconds give the sample position, beats
// give the beat, bar and loop points.
INSTANTIATE_TEST_SUITE_P(
    Flags, ClapTransport,
    testing::Values(
        TransportCase{"TempoOnly", Transport(CLAP_TRANSPORT_HAS_TEMPO), Info(93.5, -1, -1, -1, -1, -1, 4, 4, false, false)},
        TransportCase{"Nothing", Transport(0), Info(120, -1, -1, -1, -1, -1, 4, 4, false, false)},
        TransportCase{"SecondsTimeline", Transport(CLAP_TRANSPORT_HAS_SECONDS_TIMELINE),
                      Info(120, 48000, -1, -1, -1, -1, 4, 4, false, false)},
        TransportCase{"BeatsTimeline", Transport(CLAP_TRANSPORT_HAS_BEATS_TIMELINE),
                      Info(120, -1, 3, 2, 0.5, 8, 4, 4, false, false)},
        TransportCase{"Everything",
                      Transport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
                                CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                                CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_LOOP_ACTIVE),
                      Info(93.5, 48000, 3, 2, 0.5, 8, 7, 8, true, true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClapWrapperTest, RendersIntoTheHostsBuffersOfEitherSampleSize) {
  MakeProcessing();
  for (Samples samples : {Samples::Float64, Samples::Float32}) {
    ProcessBlock block(100, {2}, samples);
    EXPECT_EQ(host_->Process(block.Process()), CLAP_PROCESS_TAIL);
    // The first, a middle and the last frame, so that a render stopping short of the block's end
    // shows up.
    for (std::uint32_t frame : {0u, 50u, 99u}) {
      EXPECT_EQ(block.Output(0, 0, frame), kGainPlain);
      EXPECT_EQ(block.Output(0, 1, frame), kGainPlain);
    }
  }
}

TEST_F(ClapWrapperTest, EffectsReadTheHostsInputsOfEitherSampleSize) {
  MakeProcessing({}, {"2-2", plugkit::PluginKind::Effect});
  for (Samples samples : {Samples::Float64, Samples::Float32}) {
    ProcessBlock block(32, {2}, samples, {2});
    // The channels get different values and signs, so swapped or merged channels cannot pass: 0.25
    // has to come out as 0.125 and -0.5 as -0.25.
    block.FillInput(0, 0, 0.25);
    block.FillInput(0, 1, -0.5);
    host_->Process(block.Process());
    EXPECT_EQ(block.Output(0, 0, 31), 0.25 * kGainPlain);
    EXPECT_EQ(block.Output(0, 1, 0), -0.5 * kGainPlain);
  }
}

// Hosts that give nothing usable get nothing written and nothing breaks.
TEST_F(ClapWrapperTest, ZeroFramesNullBuffersAndStrayPortsAreHarmless) {
  MakeProcessing();
  ProcessBlock empty(0, {2});
  EXPECT_EQ(host_->Process(empty.Process()), CLAP_PROCESS_TAIL);
  // Ports of 2, 3 and 1 channels, of which the plug-in's layout uses only the first.
  ProcessBlock block(16, {2, 3, 1});
  // A copy, so the edits below leave the block's own record as it was and a later Process() call
  // brings back its real outputs.
  clap_process process = block.Process();
  // Claims two channels but has neither a 32-bit nor a 64-bit pointer array, so the channel count
  // alone does not prove there is anything to write to.
  clap_audio_buffer nullPort{nullptr, nullptr, 2, 0, 0};
  process.audio_outputs = &nullPort;
  process.audio_outputs_count = 1;
  EXPECT_EQ(host_->Process(process), CLAP_PROCESS_TAIL);
  process = block.Process();
  // Missing event lists must not stop the audio: the outputs are the block's own again, and the
  // last frame is checked for the gain.
  process.in_events = nullptr;
  process.out_events = nullptr;
  EXPECT_EQ(host_->Process(process), CLAP_PROCESS_TAIL);
  EXPECT_EQ(block.Output(0, 0, 15), kGainPlain);
  EXPECT_EQ(block.Output(1, 0, 0), -9.0);  // ports past the layout are left alone
  // A channel count that no loop or allocation may take at its word.
  clap_audio_buffer huge{nullptr, nullptr, UINT32_MAX, 0, 0};
  process.audio_outputs = &huge;
  EXPECT_EQ(host_->Process(process), CLAP_PROCESS_TAIL);
  process.audio_outputs = nullptr;
  process.audio_outputs_count = 5;
  EXPECT_EQ(host_->Process(process), CLAP_PROCESS_TAIL);
  // One entry for each of the five calls: the plug-in still renders when it has nowhere to write,
  // and the empty block reaches it as 0 frames.
  EXPECT_EQ(plugin_->renderedFrames, (std::vector<int>{0, 16, 16, 16, 16}));
}

TEST_F(ClapWrapperTest, ProcessAsksForTailOnlyWhereTheHostHasOne) {
  HostOptions withoutTail;
  // With no tail extension on the host, the same silent-input block that otherwise answers TAIL
  // has to answer CONTINUE.
  withoutTail.tail = Offer::Absent;
  MakeProcessing(withoutTail);
  ProcessBlock block(8, {2});
  EXPECT_EQ(host_->Process(block.Process()), CLAP_PROCESS_CONTINUE);
}

TEST_F(ClapWrapperTest, ATailChangeIsReportedByTheNextProcessOnce) {
  MakeProcessing();
  // The change comes from a thread that is neither the host's main nor its audio thread. Joining
  // it first makes sure the change is in place before the first block.
  std::thread([&] { plugin_->ChangeTailLength(INT32_MAX); }).join();
  ProcessBlock block(8, {2});
  host_->Process(block.Process());
  // The second block has nothing new to report, so the count must stay at 1.
  host_->Process(block.Process());
  EXPECT_EQ(host_->CountOf("tail.changed"), 1);
}

TEST_F(ClapWrapperTest, PageEditsWhileProcessingGoOutWithTheNextBlock) {
  MakeProcessing();
  plugin_->BeginHostEdit(TestClapPlugin::kDepth);
  plugin_->ReportParamToHost(TestClapPlugin::kDepth, 0.4);
  plugin_->EndHostEdit(TestClapPlugin::kDepth);
  // While processing, the next block carries the edits, so asking the host for a flush would be
  // needless.
  EXPECT_EQ(host_->CountOf("params.request_flush"), 0);
  ProcessBlock block(8, {2});
  host_->Process(block.Process());
  // Begin, value and end, in the order the edits were made. This has to be an ASSERT, because the
  // lines below index the list.
  ASSERT_EQ(block.out.Count(), 3u);
  EXPECT_EQ(block.out.At(0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(block.out.As<clap_event_param_value>(1).value, 0.4);
  EXPECT_EQ(block.out.At(2)->type, CLAP_EVENT_PARAM_GESTURE_END);
}

TEST_F(ClapWrapperTest, HostParameterValuesApplyBeforeTheBlockRenders) {
  MakeProcessing();
  ProcessBlock block(8, {2});
  // Normalized 0.75 of 0..2 is 1.5. The event is timed at frame 3, yet frame 0 is already expected
  // at 1.5: the value holds for the whole block, and only the recorded change keeps the offset.
  block.in.Add(ParamValue(TestClapPlugin::kGain, 0.75, 3));
  // Drops changes recorded during set-up, so the size check counts this block's alone.
  plugin_->changes.clear();
  host_->Process(block.Process());
  EXPECT_EQ(block.Output(0, 0, 0), 1.5);
  ASSERT_EQ(plugin_->changes.size(), 1u);
  EXPECT_EQ(plugin_->changes[0].origin, plugkit::ChangeOrigin::Host);
  EXPECT_EQ(plugin_->changes[0].sampleOffset, 3);
}

// Events out of time order or beyond the block apply in list order.
TEST_F(ClapWrapperTest, EventsOutOfOrderOrBeyondTheBlockApplyInListOrder) {
  MakeProcessing({}, {"0-2", plugkit::PluginKind::Instrument, true, false});
  ProcessBlock block(16, {2});
  // 9 before 2 breaks the time order, 400 lies past the 16 frames, and UINT32_MAX does not fit a
  // signed offset, so it is expected clamped to INT32_MAX.
  for (std::uint32_t time : {9u, 2u, 400u, UINT32_MAX}) {
    clap_event_note note{};
    note.header = {sizeof note, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    note.key = 60;
    note.velocity = 1.0;
    block.in.Add(note);
  }
  host_->Process(block.Process());
  ASSERT_EQ(plugin_->midiIn.size(), 4u);
  EXPECT_EQ(plugin_->midiIn[0].sampleOffset, 9);
  EXPECT_EQ(plugin_->midiIn[1].sampleOffset, 2);
  EXPECT_EQ(plugin_->midiIn[2].sampleOffset, 400);
  EXPECT_EQ(plugin_->midiIn[3].sampleOffset, INT32_MAX);
  // A single render of all 16 frames: events do not split the block.
  EXPECT_EQ(plugin_->renderedFrames, std::vector<int>{16});
}

TEST_F(ClapWrapperTest, ProcessAllocatesNothingAfterTheFirstBlock) {
  MakeProcessing({}, {"0-2", plugkit::PluginKind::Instrument, true, true});
  ProcessBlock block(512, {2}, Samples::Float32);
  clap_event_note note{};
  note.header = {sizeof note, 1, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
  note.key = 64;
  note.velocity = 0.7;
  block.in.Add(note);
  block.in.Add(ParamValue(TestClapPlugin::kGain, 0.3, 2));
  // The sysex event holds a pointer to these bytes and the input list copies only the event
  // record, so they must outlive every Process call below.
  static const std::uint8_t kSysEx[] = {0xF0, 0x43, 0x10, 0xF7};
  clap_event_midi_sysex sysex{};
  sysex.header = {sizeof sysex, 5, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
  sysex.buffer = kSysEx;
  sysex.size = sizeof kSysEx;
  block.in.Add(sysex);
  block.SetTransport(Transport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING));
  // Runs unmeasured, so that anything set up once on first use is not counted.
  host_->Process(block.Process());
  for (int i = 0; i < 20; ++i) {
    // A fresh edit each round keeps the parameter path busy too; the note, gain and sysex events
    // stay in the input list and are sent again with every block.
    plugin_->ReportParamToHost(TestClapPlugin::kMode, 0.5);
    plugin_->midiRingToView.Count();
    block.out.Clear();
    // Starts at -1, so a count that was never filled in fails the check instead of passing as 0.
    long allocations = -1;
    host_->Process(block.Process(), &allocations);
    EXPECT_EQ(allocations, 0) << "block " << i;
    EXPECT_GE(block.out.Count(), 2u);  // the page edit and the echoed note
    plugkit::MidiMessage drained;
    // Emptying the rings after each measured block, here and below, keeps 20 rounds of traffic
    // from piling up in them.
    while (plugin_->midiRingToView.Pop(drained)) {
    }
    plugkit::SysExCopy sysexDrained;
    while (plugin_->sysexRingToView.Pop(sysexDrained)) {
    }
    plugkit::ParamChange paramDrained;
    while (plugin_->paramRingToView.Pop(paramDrained)) {
    }
  }
}

}  // namespace
}  // namespace clapharness
