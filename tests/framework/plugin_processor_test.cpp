/*
 * Exercises PluginProcessor without a host wrapper: starting state, layout queries, bus names,
 * block and latency changes, the default renderer, bypass and MIDI. The processor cases build a
 * config from a layout string, make a RecordingProcessor from it and check public fields, return
 * values or rendered samples. Sample memory must be bound before rendering, because fresh slots
 * hold null channel pointers; BoundBuffers does this, while the in-place case writes the pointers
 * itself. A delayed bypass also needs a LatencyLine, which the case installs. The last case checks
 * the float and double copy functions and needs no processor.
 */
#include "framework/plugin_processor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/sample_conversion.h"
#include "tests/support/allocation_guard.h"
#include "tests/support/plugin_config_builder.h"

namespace plugkit {
namespace {

// A processor whose MIDI output is a list; the call numbers in failOnCall fail.
class RecordingProcessor final : public PluginProcessor {
 public:
  explicit RecordingProcessor(const PluginConfig& config) : PluginProcessor(config) {}
  bool EmitMidi(const MidiMessage& message) override {
    emitted.push_back(message);
    // The message is stored before the comparison, so a failing call still shows up in emitted.
    return static_cast<int>(emitted.size()) != failOnCall;
  }
  std::vector<MidiMessage> emitted;
  // Compared with the list's size after the push, so counting restarts when a case clears emitted,
  // and 0 never matches.
  int failOnCall = 0;
};

// Only the layouts matter to most cases here.
testsupport::PluginConfigBuilder ConfigWith(const char* layoutText) { return {"", layoutText}; }

// Channel buffers the test owns, bound to the processor's pointer arrays.
struct BoundBuffers {
  // The processor keeps raw pointers into these vectors, so this object must stay alive while it
  // renders, and a channel must not grow past its frame count, which could move its storage.
  BoundBuffers(PluginProcessor& p, int frames) {
    inputs.assign(p.InputSlotCount(), std::vector<double>(frames, 0.0));
    // Outputs start at -9 so that a channel the renderer leaves untouched cannot pass for silence.
    outputs.assign(p.OutputSlotCount(), std::vector<double>(frames, -9.0));
    // bufferRef is the address of an entry in the processor's pointer array, so this write sets
    // what InputPointers() hands to the renderer.
    for (int i = 0; i < p.InputSlotCount(); ++i) *p.inputChannels[i].bufferRef = inputs[i].data();
    for (int i = 0; i < p.OutputSlotCount(); ++i) *p.outputChannels[i].bufferRef = outputs[i].data();
  }
  std::vector<std::vector<double>> inputs;
  std::vector<std::vector<double>> outputs;
};

TEST(PluginProcessor, StartsWithTheConfigAndTheDefaultContext) {
  RecordingProcessor p(ConfigWith("0-2").Kind(PluginKind::Instrument).Midi(true, false).Latency(32).Build());

  EXPECT_EQ(p.pluginKind, PluginKind::Instrument);
  EXPECT_TRUE(p.receivesMidi);
  EXPECT_FALSE(p.sendsMidi);
  EXPECT_EQ(p.latencyFrames, 32);
  EXPECT_EQ(p.sampleRate, 48000.0);
  EXPECT_EQ(p.blockFrames, 0);
  EXPECT_EQ(p.tailLength, 0);
  EXPECT_FALSE(p.isBypassed);
  EXPECT_FALSE(p.isOffline);
  // The configured latency of 32 frames does not create a line by itself.
  EXPECT_EQ(p.latencyLine, nullptr);

  const TransportInfo& t = p.transport;
  EXPECT_EQ(t.bpm, 120.0);
  EXPECT_EQ(t.sampleTime, -1.0);
  EXPECT_EQ(t.beatTime, -1.0);
  EXPECT_EQ(t.barStartBeat, -1.0);
  EXPECT_EQ(t.loopStartBeat, -1.0);
  EXPECT_EQ(t.loopEndBeat, -1.0);
  EXPECT_EQ(t.meterTop, 4);
  EXPECT_EQ(t.meterBottom, 4);
  EXPECT_FALSE(t.isPlaying);
  EXPECT_FALSE(t.isLooping);
}

TEST(PluginProcessor, MakesOneUnboundSlotPerPossibleChannel) {
  RecordingProcessor p(ConfigWith("1-1 2.2-2").Build());
  // Slots cover the largest total over the layouts: inputs are max(1, 2+2) = 4, outputs max(1, 2)
  // = 2.
  ASSERT_EQ(p.InputSlotCount(), 4);
  ASSERT_EQ(p.OutputSlotCount(), 2);
  for (int i = 0; i < 4; ++i) {
    const ChannelSlot& slot = p.inputChannels[i];
    EXPECT_FALSE(slot.isConnected);
    EXPECT_EQ(slot.bufferRef, p.InputPointers() + i);
    EXPECT_EQ(*slot.bufferRef, nullptr);
    EXPECT_EQ(slot.hostBuffer, nullptr);
    EXPECT_TRUE(slot.workBuffer.empty());
  }
  EXPECT_EQ(p.outputChannels[1].bufferRef, p.OutputPointers() + 1);

  // A wildcard names no number of channels, so it adds no slots.
  RecordingProcessor any(ConfigWith("*-*").Build());
  EXPECT_EQ(any.InputSlotCount(), 0);
  EXPECT_EQ(any.OutputSlotCount(), 0);
}

TEST(PluginProcessor, AnswersLayoutQueriesOfAStereoInstrument) {
  RecordingProcessor p(ConfigWith("0-2").Build());
  int idx = -1;
  // The 0 in "0-2" counts as no bus, not as a bus without channels; idx is written all the same.
  EXPECT_EQ(p.MostBuses(BusDirection::Input, &idx), 0);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(p.MostBuses(BusDirection::Output, &idx), 1);
  EXPECT_EQ(idx, 0);
  // Each list holds one channel count per bus, and an empty list stands for a side without buses.
  // The result is the layout's index, or -1.
  EXPECT_EQ(p.FindIoLayout({}, {2}), 0);
  EXPECT_EQ(p.FindIoLayout({}, {1}), -1);
  EXPECT_EQ(p.FindIoLayout({}, {2, 2}), -1);
  EXPECT_EQ(p.FindIoLayout({2}, {2}), -1);
  // Output buses do not count here, so the stereo output leaves the answer at 0.
  EXPECT_EQ(p.MaxChannelsOnBus(), 0);
}

TEST(PluginProcessor, MostBusesGivesTiesToTheLaterLayout) {
  RecordingProcessor p(ConfigWith("1-1 1-1").Build());
  int idx = -1;
  EXPECT_EQ(p.MostBuses(BusDirection::Output, &idx), 1);
  // Both layouts have one output bus, so index 1 shows that an equal count replaces the earlier
  // find.
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(p.MostBuses(BusDirection::Output), 1);

  RecordingProcessor none(ConfigWith("").Build());
  EXPECT_EQ(none.MostBuses(BusDirection::Input, &idx), 0);
  // idx still held 1 from the first query, so 0 shows that it was written again.
  EXPECT_EQ(idx, 0);
}

TEST(PluginProcessor, FindIoLayoutMatchesWholeLayoutsAndWildcardsOnlyLiterally) {
  RecordingProcessor p(ConfigWith("1-1 2-2 2.2-2 *-*").Build());
  EXPECT_EQ(p.FindIoLayout({2}, {2}), 1);
  // Buses are compared one by one: {2, 2} is two stereo buses and matches 2.2-2 at index 2, not
  // 2-2.
  EXPECT_EQ(p.FindIoLayout({2, 2}, {2}), 2);
  EXPECT_EQ(p.FindIoLayout({2}, {}), -1);
  EXPECT_EQ(p.FindIoLayout({kAnyChannelCount}, {kAnyChannelCount}), 3);
  // The *-* layout does not accept 8-8; only a query made of kAnyChannelCount itself finds it.
  EXPECT_EQ(p.FindIoLayout({8}, {8}), -1);
}

struct WidestBus {
  const char* layoutText;
  int channels;
};

class MaxChannelsOnBus : public testing::TestWithParam<WidestBus> {};

TEST_P(MaxChannelsOnBus, LooksAtTheFirstInputBusOfEveryLayout) {
  RecordingProcessor p(ConfigWith(GetParam().layoutText).Build());
  EXPECT_EQ(p.MaxChannelsOnBus(), GetParam().channels) << GetParam().layoutText;
}

// In the third row the first input buses have 1, 2 and 0 channels, so the answer is 2 and the 6 on
// a second bus is ignored. A lone wildcard layout gives -1, even behind a fixed first bus as in
// 2.*-2, yet 2-2 beside *-2 still gives 2.
INSTANTIATE_TEST_SUITE_P(Cases, MaxChannelsOnBus,
                         testing::Values(WidestBus{"", 0}, WidestBus{"0-2", 0}, WidestBus{"1-1 2.6-2 0-2", 2},
                                         WidestBus{"*-2", -1}, WidestBus{"2.*-2", -1}, WidestBus{"2-2 *-2", 2}));

TEST(PluginProcessor, DescribesBusesByCount) {
  RecordingProcessor p(ConfigWith("0-2").Build());
  struct Case {
    BusDirection direction;
    int busIdx;
    int busCount;
    const char* name;
  };
  // The number in a name is the zero-based index: bus 3 of 4 is "Output 3". Two input buses are
  // called Main and Aux instead.
  const Case cases[] = {{BusDirection::Output, 0, 1, "Output"}, {BusDirection::Output, 3, 4, "Output 3"},
                        {BusDirection::Input, 0, 1, "Input"},   {BusDirection::Input, 0, 2, "Main"},
                        {BusDirection::Input, 1, 2, "Aux"},     {BusDirection::Input, 2, 3, "Input 2"}};
  for (const Case& c : cases) {
    // The old text must be replaced, not appended to.
    std::string name = "old";
    p.DescribeBus(c.direction, c.busIdx, c.busCount, name);
    EXPECT_EQ(name, c.name) << c.busIdx << " of " << c.busCount;
  }
}

TEST(PluginProcessor, AdoptBlockSizeResizesAndZeroesOnlyOnChange) {
  RecordingProcessor p(ConfigWith("2-2").Build());
  p.AdoptBlockSize(512);
  ASSERT_EQ(p.blockFrames, 512);
  ASSERT_EQ(p.inputChannels[1].workBuffer.size(), 512u);
  // These marks reveal whether a later call clears the buffers; the saved data pointer reveals
  // whether it replaces their storage.
  p.inputChannels[0].workBuffer[7] = 1.0;
  p.outputChannels[1].workBuffer[511] = 2.0;
  const double* before = p.outputChannels[1].workBuffer.data();

  p.AdoptBlockSize(512);
  EXPECT_EQ(p.inputChannels[0].workBuffer[7], 1.0);
  EXPECT_EQ(p.outputChannels[1].workBuffer.data(), before);

  // Index 7 lies inside the new 256 frames, so merely shrinking the vector would keep the 1.0
  // there.
  p.AdoptBlockSize(256);
  EXPECT_EQ(p.blockFrames, 256);
  for (const auto* slots : {&p.inputChannels, &p.outputChannels}) {
    for (const ChannelSlot& slot : *slots) {
      ASSERT_EQ(slot.workBuffer.size(), 256u);
      for (double sample : slot.workBuffer) ASSERT_EQ(sample, 0.0);
    }
  }
}

TEST(PluginProcessor, DefaultRendererCopiesMatchingChannelsAndSilencesTheRestWithoutAllocating) {
  RecordingProcessor p(ConfigWith("2-4").Build());
  BoundBuffers b(p, 8);
  // The channels differ in sign, so swapped or mixed inputs would fail the comparison.
  for (int f = 0; f < 8; ++f) {
    b.inputs[0][f] = f + 1.0;
    b.inputs[1][f] = -(f + 1.0);
  }
  {
    // The scope ends before the comparisons below, which build vectors and so allocate.
    testsupport::AllocationGuard guard;
    p.RenderAudioBlock(p.InputPointers(), p.OutputPointers(), 8);
    EXPECT_EQ(guard.Allocations(), 0);
  }
  EXPECT_EQ(b.outputs[0], b.inputs[0]);
  EXPECT_EQ(b.outputs[1], b.inputs[1]);
  EXPECT_EQ(b.outputs[2], std::vector<double>(8, 0.0));
  EXPECT_EQ(b.outputs[3], std::vector<double>(8, 0.0));
}

TEST(PluginProcessor, DefaultRendererDropsInputsBeyondTheOutputs) {
  RecordingProcessor p(ConfigWith("4-1").Build());
  BoundBuffers b(p, 3);
  b.inputs[0] = {1.0, 2.0, 3.0};
  // Input 3 has no output of its own; its sevens would show if extra inputs were mixed into output
  // 0.
  b.inputs[3] = {7.0, 7.0, 7.0};
  p.RenderAudioBlock(p.InputPointers(), p.OutputPointers(), 3);
  EXPECT_EQ(b.outputs[0], (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(PluginProcessor, BypassWithALatencyLineDelaysByTheLatencyAcrossBlocks) {
  PluginConfig config = ConfigWith("1-1").Latency(3).Build();
  RecordingProcessor p(config);
  // The arguments are the latency in frames, then the input and output channel counts.
  p.latencyLine = std::make_unique<LatencyLine>(3, 1, 1);
  BoundBuffers b(p, 5);
  b.inputs[0] = {1, 2, 3, 4, 5};
  {
    testsupport::AllocationGuard guard;
    p.BypassAudio(5);
    EXPECT_EQ(guard.Allocations(), 0);
  }
  // Three frames of silence come first, then 1 and 2. The line still holds 3, 4 and 5, which open
  // the next block.
  EXPECT_EQ(b.outputs[0], (std::vector<double>{0, 0, 0, 1, 2}));

  b.inputs[0] = {6, 7, 8, 9, 10};
  p.BypassAudio(5);
  EXPECT_EQ(b.outputs[0], (std::vector<double>{3, 4, 5, 6, 7}));
}

TEST(PluginProcessor, BypassDelaysInPlaceBuffersAndSilencesOutputsWithoutInput) {
  PluginConfig config = ConfigWith("1-2").Latency(2).Build();
  RecordingProcessor p(config);
  p.latencyLine = std::make_unique<LatencyLine>(2, 1, 2);
  // Input and output share this memory, so bypass must take each input sample before writing the
  // delayed one over it.
  std::vector<double> shared{1, 2, 3, 4};
  std::vector<double> second(4, -9.0);
  *p.inputChannels[0].bufferRef = shared.data();
  *p.outputChannels[0].bufferRef = shared.data();
  *p.outputChannels[1].bufferRef = second.data();
  p.BypassAudio(4);
  EXPECT_EQ(shared, (std::vector<double>{0, 0, 1, 2}));
  EXPECT_EQ(second, std::vector<double>(4, 0.0));
}

TEST(PluginProcessor, BypassWithoutLatencyIsAPlainCopy) {
  PluginConfig config = ConfigWith("2-3").Build();
  RecordingProcessor p(config);
  // A line of zero frames is installed, yet the samples must come through undelayed.
  p.latencyLine = std::make_unique<LatencyLine>(0, 2, 3);
  BoundBuffers b(p, 2);
  b.inputs[0] = {1, 2};
  b.inputs[1] = {3, 4};
  p.BypassAudio(2);
  EXPECT_EQ(b.outputs[0], (std::vector<double>{1, 2}));
  EXPECT_EQ(b.outputs[1], (std::vector<double>{3, 4}));
  EXPECT_EQ(b.outputs[2], (std::vector<double>{0, 0}));

  // A latency but no line: still a copy.
  RecordingProcessor noLine(ConfigWith("1-1").Build());
  noLine.latencyFrames = 4;
  BoundBuffers c(noLine, 2);
  c.inputs[0] = {5, 6};
  noLine.BypassAudio(2);
  EXPECT_EQ(c.outputs[0], (std::vector<double>{5, 6}));
}

TEST(PluginProcessor, ChangeLatencyResizesAndClearsTheLine) {
  RecordingProcessor p(ConfigWith("2-2").Build());
  p.ChangeLatency(5);
  EXPECT_EQ(p.latencyFrames, 5);
  // Without a line, the call only stores the number.
  EXPECT_EQ(p.latencyLine, nullptr);

  p.latencyLine = std::make_unique<LatencyLine>(5, 2, 2);
  p.latencyLine->buffer[3] = 1.0;
  p.latencyLine->writePosition = 4;
  p.ChangeLatency(7);
  EXPECT_EQ(p.latencyLine->latencyFrames, 7);
  // 7 frames times 2 channels make 14 samples. The mark at index 3 and the old write position must
  // both be gone, or stale audio could come out after the change.
  EXPECT_EQ(p.latencyLine->buffer, std::vector<double>(14, 0.0));
  EXPECT_EQ(p.latencyLine->writePosition, 0);

  // A negative latency gives an empty line, which bypass treats as none.
  p.ChangeLatency(-3);
  EXPECT_TRUE(p.latencyLine->buffer.empty());
  BoundBuffers b(p, 2);
  b.inputs[0] = {1, 2};
  p.BypassAudio(2);
  EXPECT_EQ(b.outputs[0], (std::vector<double>{1, 2}));

  p.ChangeTailLength(44100);
  EXPECT_EQ(p.tailLength, 44100);
}

TEST(PluginProcessor, MidiPassesThroughAndListsReportAnyFailureAfterSendingAll) {
  RecordingProcessor p(ConfigWith("0-2").Build());
  // The default ConsumeMidi hands the message on to EmitMidi, which is why it lands in emitted.
  p.ConsumeMidi(MidiMessage{3, 0x90, 60, 100});
  ASSERT_EQ(p.emitted.size(), 1u);
  EXPECT_EQ(p.emitted[0].sampleOffset, 3);

  p.emitted.clear();
  p.failOnCall = 2;
  const MidiMessageList list{{0, 0x90, 1, 1}, {1, 0x90, 2, 2}, {2, 0x90, 3, 3}};
  // The second of three sends fails; the third is still sent, and the failure is kept for the
  // result.
  EXPECT_FALSE(p.EmitMidiList(list));
  EXPECT_EQ(p.emitted.size(), 3u);

  p.emitted.clear();
  p.failOnCall = 0;
  EXPECT_TRUE(p.EmitMidiList(list));
  EXPECT_TRUE(p.EmitMidiList({}));

  const std::uint8_t bytes[] = {0xf0, 0xf7};
  // RecordingProcessor does not override EmitSysEx, so this is the base class's answer.
  EXPECT_FALSE(p.EmitSysEx(SysExMessage{0, 2, bytes}));
}

TEST(SampleConversion, ConvertsBothWaysAndNothingForEmptyCounts) {
  // These values are exact in binary, so they can be compared for equality.
  const std::array<float, 3> floats{0.5f, -1.0f, 0.25f};
  std::array<double, 3> doubles{9, 9, 9};
  CopyFloatToDouble(doubles.data(), floats.data(), 3);
  EXPECT_EQ(doubles, (std::array<double, 3>{0.5, -1.0, 0.25}));

  // 1 + 2^-24 lies halfway between two floats: nearest-even gives 1.
  const std::array<double, 3> wide{1.0 + std::ldexp(1.0, -24), 1.0 + 3 * std::ldexp(1.0, -25), 0.1};
  std::array<float, 3> narrow{};
  CopyDoubleToFloat(narrow.data(), wide.data(), 3);
  EXPECT_EQ(narrow[0], 1.0f);
  // 3 * 2^-25 is three quarters of the step 2^-23 between neighbouring floats, so it rounds up;
  // cutting off the extra bits would give 1.
  EXPECT_EQ(narrow[1], 1.0f + std::ldexp(1.0f, -23));
  EXPECT_EQ(narrow[2], 0.1f);

  std::array<float, 1> untouched{7.0f};
  // A count of zero or below must copy nothing, so the 7 survives.
  CopyDoubleToFloat(untouched.data(), wide.data(), 0);
  CopyDoubleToFloat(untouched.data(), wide.data(), -5);
  CopyFloatToDouble(doubles.data(), floats.data(), -1);
  EXPECT_EQ(untouched[0], 7.0f);
  EXPECT_EQ(doubles[0], 0.5);
}

}  // namespace
}  // namespace plugkit
