// The audio step the wrappers share, driven as a VST3, CLAP or standalone
// wrapper drives it: host blocks of 32- or 64-bit buffers, host events, and
// what the view queued.
#include "framework/audio_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fake/recording_log_sink.h"
#include "tests/framework/test_api_plugin.h"
#include "tests/support/allocation_guard.h"
#include "tests/support/plugin_config_builder.h"

namespace plugkit {
namespace {

constexpr int kBlockSize = testsupport::TestApiPlugin::kMaxBlockFrames;
// No render can give this value. Inputs lie within 0.5 of zero, the gain reaches 2 and the ramp
// stays below 2, so the sum stays under 3, and a 7 found later means the sample was not written.
constexpr double kUntouched = 7.0;

// Output c at frame t of the stream: input c x gain plus a ramp over the
// frames rendered so far, so a frame rendered twice, skipped or out of
// place shows. Records what reached it in fixed storage, so recording
// allocates nothing.
class StepPlugin final : public testsupport::TestApiPlugin {
 public:
  StepPlugin() : TestApiPlugin(testsupport::PluginConfigBuilder("Step", "2-2").Params(1).Build()) {
    GetParam(0)->DefineNumber("Gain", 1.0, 0.0, 2.0, 0.0);
    // Logs a change before the test begins, so the first entry in changeLog is this Reset
    // announcement and the host's changes start at index 1.
    AnnounceAllParams(ChangeOrigin::Reset);
  }

  static double Ramp(std::int64_t frame, int channel) {
    // Channel 1 climbs twice as fast as channel 0, so swapped channels differ. The pattern repeats
    // after 997 frames, so a shift by exactly that many would not be seen.
    return 0.001 * static_cast<double>(frame % 997) * (channel + 1);
  }

  void RenderAudioBlock(double** inputs, double** outputs, int nFrames) override {
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = inputs[c][i] * gain + Ramp(framesRendered + i, c);
    }
    // Advances after both channels are done, because their ramps have to start from the same
    // frame.
    framesRendered += nFrames;
    ++renders;
  }
  // The render reads this copy and not the parameter, so a new gain in the output shows that the
  // change was delivered and not just stored.
  void ApplyParamChange(int paramIdx) override { gain = GetParam(paramIdx)->value.load(); }
  void OnParamChange(int paramIdx, ChangeOrigin source, int sampleOffset) override {
    if (changes < static_cast<int>(changeLog.size())) changeLog[changes++] = {source, sampleOffset, paramIdx};
    TestApiPlugin::OnParamChange(paramIdx, source, sampleOffset);
  }
  void ConsumeMidi(const MidiMessage& message) override {
    if (midiCount < static_cast<int>(midi.size())) midi[midiCount++] = message.data1;
  }
  void ConsumeSysEx(const SysExMessage& message) override { consumedSysEx += message.size; }
  bool EmitSysEx(const SysExMessage& message) override {
    emittedSysEx += message.size;
    return true;
  }
  bool EmitMidi(const MidiMessage&) override { return false; }

  struct Change {
    ChangeOrigin origin;
    int sampleOffset;
    int paramIdx;
  };
  double gain = 1.0;
  std::int64_t framesRendered = 0;
  int renders = 0;
  std::array<Change, 16> changeLog{};
  int changes = 0;
  std::array<int, 16> midi{};
  int midiCount = 0;
  int consumedSysEx = 0;
  int emittedSysEx = 0;
};

// A host's buffers for one block, channel by channel, in either sample size.
template <typename Sample>
struct HostBuffers {
  HostBuffers(int channels, int frames, Sample fill) : data(channels, std::vector<Sample>(frames, fill)) {
    // The pointers refer to the heap storage of the inner vectors. A move takes that storage
    // along, so returning the struct by value keeps them valid, but a copy would still point into
    // the original's samples.
    for (auto& channel : data) pointers.push_back(channel.data());
  }
  std::vector<std::vector<Sample>> data;
  std::vector<Sample*> pointers;
};

// A float-exact input, so that both sample sizes start from the same values.
float InputSample(int channel, int frame) {
  // Gives multiples of 1/64 from -32/64 to 31/64, which float holds exactly. Channel 1 at frame 2
  // is 74 + 11 = 85, which is 21 after the modulo, so -11/64. As 37 is odd, 64 frames in a row run
  // through all 64 values.
  return static_cast<float>((frame * 37 + channel * 11) % 64 - 32) / 64.0f;
}

template <typename Sample>
HostBuffers<Sample> Inputs(int frames, int firstFrame) {
  HostBuffers<Sample> in(2, frames, 0);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < frames; ++i) in.data[c][i] = InputSample(c, firstFrame + i);
  }
  return in;
}

// The bus points into the buffers and owns nothing, so they have to outlive the Process call. The
// 64-bit pointer stays null, and the active flag is left at its default.
HostBus Bus32(HostBuffers<float>& buffers, int channels = 2, int firstSlot = 0) {
  return HostBus{channels, buffers.pointers.data(), nullptr, firstSlot};
}
HostBus Bus64(HostBuffers<double>& buffers, int channels = 2, int firstSlot = 0) {
  return HostBus{channels, nullptr, buffers.pointers.data(), firstSlot};
}

// A null bus becomes a bus count of 0. The block keeps the address it was given, so the bus must
// live through the call.
HostAudioBlock Block(int frames, SampleSize size, const HostBus* in, const HostBus* out) {
  return HostAudioBlock{frames, size, in, in != nullptr ? 1 : 0, out, out != nullptr ? 1 : 0};
}

// The 0.25 is normalized, which makes 0.5 in the gain's range of 0 to 2.
void Automate(HostEvents& host) { host.ParamValue(0, 0.25, true, 10); }
void NoEvents(HostEvents&) {}

TEST(AudioStepTest, ThirtyTwoBitHostsHearWhatSixtyFourBitHostsHearToFloatPrecision) {
  StepPlugin wide;
  StepPlugin narrow;
  int first = 0;
  for (const int frames : {100, 512, 37}) {
    SCOPED_TRACE(frames);
    HostBuffers<double> in64 = Inputs<double>(frames, first);
    HostBuffers<float> in32 = Inputs<float>(frames, first);
    HostBuffers<double> out64(2, frames, kUntouched);
    HostBuffers<float> out32(2, frames, kUntouched);
    const HostBus inBus64 = Bus64(in64), outBus64 = Bus64(out64);
    const HostBus inBus32 = Bus32(in32), outBus32 = Bus32(out32);
    // Changes the gain in the middle block, so the third shows that it lasts. The event's offset
    // of 10 does not split the block: the check below expects the new gain from frame 0 on.
    const auto events = frames == 512 ? &Automate : &NoEvents;
    wide.audioStep.Process(Block(frames, SampleSize::Float64, &inBus64, &outBus64), events);
    narrow.audioStep.Process(Block(frames, SampleSize::Float32, &inBus32, &outBus32), events);
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < frames; ++i) {
        // Exact equality holds if the 32-bit path renders in double and rounds once at the output.
        // Rendering in float would round along the way and could differ in the last bit.
        ASSERT_EQ(out32.data[c][i], static_cast<float>(out64.data[c][i])) << "channel " << c << " frame " << i;
        ASSERT_EQ(out64.data[c][i], InputSample(c, first + i) * wide.gain + StepPlugin::Ramp(first + i, c));
      }
    }
    first += frames;
  }
  EXPECT_EQ(narrow.gain, 0.5);
}

// A host that sends more than it announced gets the whole block, rendered
// in pieces of the block size, and nothing beyond it is touched.
TEST(AudioStepTest, ABlockLongerThanTheBlockSizeRendersWholeInPieces) {
  // Two full pieces and one of 276 frames make the three renders expected below, which needs a
  // block size of at least 276.
  constexpr int kFrames = 2 * kBlockSize + 276;
  for (const SampleSize size : {SampleSize::Float64, SampleSize::Float32}) {
    SCOPED_TRACE(size == SampleSize::Float64 ? "64-bit" : "32-bit");
    StepPlugin plugin;
    HostBuffers<double> in64 = Inputs<double>(kFrames, 0);
    HostBuffers<float> in32 = Inputs<float>(kFrames, 0);
    HostBuffers<double> out64(2, kFrames + 1, kUntouched);
    HostBuffers<float> out32(2, kFrames + 1, kUntouched);
    const HostBus in = size == SampleSize::Float64 ? Bus64(in64) : Bus32(in32);
    const HostBus out = size == SampleSize::Float64 ? Bus64(out64) : Bus32(out32);
    plugin.audioStep.Process(Block(kFrames, size, &in, &out));
    EXPECT_EQ(plugin.renders, 3);
    EXPECT_EQ(plugin.framesRendered, kFrames);
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < kFrames; ++i) {
        const double expected = InputSample(c, i) + StepPlugin::Ramp(i, c);
        const double got = size == SampleSize::Float64 ? out64.data[c][i] : out32.data[c][i];
        ASSERT_EQ(got, size == SampleSize::Float64 ? expected : static_cast<float>(expected)) << c << " " << i;
      }
      EXPECT_EQ(out64.data[c][kFrames], kUntouched);
      EXPECT_EQ(out32.data[c][kFrames], kUntouched);
    }
  }
}

// What a host leaves out: each case renders without a fault, binds the
// channels it has, and leaves the rest to the work buffers.
struct MissingCase {
  const char* name;
  int channelCount;
  bool withArray;
  int nullChannel;  // -1: none
  int firstSlot;
  bool active;
  int frames;
  std::array<bool, 4> written;  // host output channel k written
  // This can differ from the channels written: a block without frames still binds its two channels
  // but writes to neither.
  int connected;                // output slots bound to host channels
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class AudioStepMissingTest : public testing::TestWithParam<MissingCase> {};

TEST_P(AudioStepMissingTest, RendersWhatTheHostGivesAndTouchesNothingElse) {
  const MissingCase& c = GetParam();
  for (const SampleSize size : {SampleSize::Float64, SampleSize::Float32}) {
    StepPlugin plugin;
    HostBuffers<double> out64(4, 64, kUntouched);
    HostBuffers<float> out32(4, 64, kUntouched);
    if (c.nullChannel >= 0) out64.pointers[c.nullChannel] = nullptr, out32.pointers[c.nullChannel] = nullptr;
    HostBus out{c.channelCount, c.withArray ? out32.pointers.data() : nullptr,
                c.withArray ? out64.pointers.data() : nullptr, c.firstSlot, c.active};
    HostBuffers<double> in64 = Inputs<double>(64, 0);
    const HostBus in = Bus64(in64);
    // The input bus is 64-bit, so the 32-bit run goes without one and renders silence plus the
    // ramp.
    plugin.audioStep.Process(Block(c.frames, size, size == SampleSize::Float64 ? &in : nullptr, &out));
    EXPECT_EQ(plugin.framesRendered, std::max(c.frames, 0));
    for (int k = 0; k < 4; ++k) {
      // A written frame 0 holds a slot's input, or 0 in the 32-bit run, as the ramp starts at 0,
      // and neither of these is 7.
      const bool written =
          size == SampleSize::Float64 ? out64.data[k][0] != kUntouched : out32.data[k][0] != kUntouched;
      EXPECT_EQ(written, c.written[k]) << "host channel " << k;
    }
    int connected = 0;
    for (const ChannelSlot& slot : plugin.outputChannels) connected += slot.isConnected ? 1 : 0;
    EXPECT_EQ(connected, c.connected);
  }
}

// Host channel k goes with slot firstSlot + k, and a channel whose slot doesn't exist is left
// alone. With firstSlot -1, channel 0 would need slot -1 and is skipped while channel 1 gets slot
// 0; with firstSlot 2, both channels are past the two slots.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioStepMissingTest,
    testing::Values(MissingCase{"Both", 2, true, -1, 0, true, 64, {true, true, false, false}, 2},
                    MissingCase{"NoChannelArray", 2, false, -1, 0, true, 64, {false, false, false, false}, 0},
                    MissingCase{"FirstChannelNull", 2, true, 0, 0, true, 64, {false, true, false, false}, 1},
                    MissingCase{"ZeroChannels", 0, true, -1, 0, true, 64, {false, false, false, false}, 0},
                    MissingCase{"NegativeChannels", -3, true, -1, 0, true, 64, {false, false, false, false}, 0},
                    MissingCase{"MoreChannelsThanSlots", 4, true, -1, 0, true, 64, {true, true, false, false}, 2},
                    MissingCase{"PastTheLastSlot", 2, true, -1, 2, true, 64, {false, false, false, false}, 0},
                    MissingCase{"BeforeTheFirstSlot", 2, true, -1, -1, true, 64, {false, true, false, false}, 1},
                    MissingCase{"InactiveBus", 2, true, -1, 0, false, 64, {false, false, false, false}, 0},
                    MissingCase{"NoFrames", 2, true, -1, 0, true, 0, {false, false, false, false}, 2},
                    MissingCase{"NegativeFrames", 2, true, -1, 0, true, -5, {false, false, false, false}, 2}),
    [](const testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST(AudioStepTest, NoBusesAtAllRenderIntoTheWorkBuffersAndAMissingInputIsSilence) {
  StepPlugin plugin;
  // A block that brings input leaves it in the work buffers...
  HostBuffers<float> in32 = Inputs<float>(64, 0);
  HostBuffers<float> out32(2, 64, 0.0f);
  const HostBus in = Bus32(in32), out = Bus32(out32);
  plugin.audioStep.Process(Block(64, SampleSize::Float32, &in, &out));
  // ...which the next block without one does not hear again.
  plugin.audioStep.Process(HostAudioBlock{64, SampleSize::Float32, nullptr, 0, nullptr, 0});
  EXPECT_EQ(plugin.framesRendered, 128);
  for (int i = 0; i < 64; ++i) {
    // An input left over from the first block would add up to 0.5 in size to the ramp and be seen
    // here. With no bus bound, the rendered output stays in the work buffer.
    ASSERT_EQ(plugin.outputChannels[0].workBuffer[i], StepPlugin::Ramp(64 + i, 0)) << i;
  }
}

TEST(AudioStepTest, WithoutABlockSizeTheHostsOutputsGetSilence) {
  StepPlugin plugin;
  // No piece can be rendered with a size of 0, yet the outputs must not keep what the host's
  // memory held, here 7.
  plugin.AdoptBlockSize(0);
  HostBuffers<double> out64(2, 64, kUntouched);
  HostBuffers<float> out32(2, 64, kUntouched);
  const HostBus bus64 = Bus64(out64), bus32 = Bus32(out32);
  plugin.audioStep.Process(Block(64, SampleSize::Float64, nullptr, &bus64));
  plugin.audioStep.Process(Block(64, SampleSize::Float32, nullptr, &bus32));
  EXPECT_EQ(plugin.renders, 0);
  EXPECT_EQ(out64.data[1], std::vector<double>(64, 0.0));
  EXPECT_EQ(out32.data[0], std::vector<float>(64, 0.0f));
}

TEST(AudioStepTest, BypassDelaysTheInputsByTheLatencyInsteadOfRendering) {
  for (const SampleSize size : {SampleSize::Float64, SampleSize::Float32}) {
    StepPlugin plugin;
    plugin.latencyLine = std::make_unique<LatencyLine>(3, 2, 2);
    plugin.ChangeLatency(3);
    plugin.isBypassed = true;
    HostBuffers<double> in64(2, 5, 0.0);
    HostBuffers<float> in32(2, 5, 0.0f);
    for (int i = 0; i < 5; ++i) in64.data[0][i] = in32.data[0][i] = static_cast<float>(i + 1);
    HostBuffers<double> out64(2, 5, kUntouched);
    HostBuffers<float> out32(2, 5, kUntouched);
    const HostBus in = size == SampleSize::Float64 ? Bus64(in64) : Bus32(in32);
    const HostBus out = size == SampleSize::Float64 ? Bus64(out64) : Bus32(out32);
    plugin.audioStep.Process(Block(5, size, &in, &out));
    EXPECT_EQ(plugin.renders, 0);
    if (size == SampleSize::Float64) {
      // Three frames of silence come first, then inputs 1 and 2; inputs 3 to 5 are still in the
      // delay line.
      EXPECT_EQ(out64.data[0], (std::vector<double>{0, 0, 0, 1, 2}));
    } else {
      EXPECT_EQ(out32.data[0], (std::vector<float>{0, 0, 0, 1, 2}));
    }
  }
}

// The host's events in its order, then the view's MIDI, then its SysEx;
// the block renders with what they set.
TEST(AudioStepTest, HostEventsThenTheViewsRingsAreTakenBeforeTheBlockRenders) {
  StepPlugin plugin;
  const std::uint8_t bytes[] = {0xf0, 0x7d, 0x01, 0xf7};
  // Queued before the host's events arrive, so the order seen below comes from the step and not
  // from the order of queuing.
  plugin.HandleMidiFromView(MidiMessage{0, 0x90, 60, 100});
  plugin.HandleSysExFromView(SysExMessage{0, 4, bytes});
  HostBuffers<double> out64(2, 16, kUntouched);
  const HostBus out = Bus64(out64);
  plugin.audioStep.Process(Block(16, SampleSize::Float64, nullptr, &out), [&](HostEvents& host) {
    host.ParamValue(0, 0.25, true, 17);  // 0.5
    host.Midi(MidiMessage{3, 0x90, 40, 90});
    host.ParamValue(0, 1.5, false, 20);
    host.ParamValue(1, 0.5, true, 0);  // no such parameter
    // This and the unknown index above must leave no trace in the gain, changeLog or the ring to
    // the view.
    host.ParamValue(0, std::numeric_limits<double>::quiet_NaN(), true, 0);
    host.SysEx(SysExMessage{5, 4, bytes});
  });
  EXPECT_EQ(plugin.gain, 1.5);
  EXPECT_EQ(out64.data[0][0], StepPlugin::Ramp(0, 0)) << "no input: silence times the gain";
  ASSERT_EQ(plugin.changes, 3);  // the announcement, then two host values
  EXPECT_EQ(plugin.changeLog[1].origin, ChangeOrigin::Host);
  EXPECT_EQ(plugin.changeLog[1].sampleOffset, 17);
  EXPECT_EQ(plugin.changeLog[2].sampleOffset, 20);
  EXPECT_EQ(plugin.midiCount, 2);
  EXPECT_EQ(plugin.midi[0], 40) << "the host's MIDI first";
  EXPECT_EQ(plugin.midi[1], 60);
  // Host SysEx goes into the plug-in and the view's SysEx goes out, 4 bytes each way; one path
  // taking both would show 8 and 0.
  EXPECT_EQ(plugin.consumedSysEx, 4);
  EXPECT_EQ(plugin.emittedSysEx, 4);

  ParamChange change;
  // The ring carries plain values, so 0.5 and not the normalized 0.25. The constructor's
  // announcement isn't in it, so the first entry is the host's.
  ASSERT_TRUE(plugin.paramRingToView.Pop(change));
  EXPECT_EQ(change.value, 0.5);
  ASSERT_TRUE(plugin.paramRingToView.Pop(change));
  EXPECT_EQ(change.value, 1.5);
  EXPECT_EQ(plugin.paramRingToView.Count(), 0);
  EXPECT_EQ(plugin.midiRingToView.Count(), 1) << "only the host's MIDI goes back to the view";
  EXPECT_EQ(plugin.sysexRingToView.Count(), 1);
  EXPECT_EQ(plugin.midiRingFromView.Count() + plugin.sysexRingFromView.Count(), 0);
}

TEST(AudioStepTest, TheVst3RulesLeaveTheViewToTheControllerAndTheViewsSysExToTheOutputEvents) {
  StepPlugin plugin;
  // A second step on the same plug-in with other rules. The plug-in's own audioStep stays as it
  // was and is used for the flush at the end.
  AudioStep vst3Step(plugin, plugin, kVst3AudioStep);
  const std::uint8_t bytes[] = {0xf0, 0xf7};
  plugin.HandleSysExFromView(SysExMessage{0, 2, bytes});
  vst3Step.Process(HostAudioBlock{8, SampleSize::Float32, nullptr, 0, nullptr, 0}, [&](HostEvents& host) {
    host.ParamValue(0, 1.0, true, 0);
    host.SysEx(SysExMessage{0, 2, bytes});
  });
  EXPECT_EQ(plugin.gain, 2.0);
  EXPECT_EQ(plugin.paramRingToView.Count(), 0);
  EXPECT_EQ(plugin.sysexRingToView.Count(), 0);
  EXPECT_EQ(plugin.consumedSysEx, 2);
  EXPECT_EQ(plugin.emittedSysEx, 0);
  EXPECT_EQ(plugin.sysexRingFromView.Count(), 1);

  // A CLAP parameter flush applies events without a block.
  plugin.audioStep.ApplyHostEvents([](HostEvents& host) { host.ParamValue(0, 0.0, true, 0); });
  EXPECT_EQ(plugin.gain, 0.0);
  // The one render comes from the Process call above; the flush changed the gain without adding
  // another.
  EXPECT_EQ(plugin.renders, 1);
}

TEST(AudioStepTest, TheStepAllocatesNothingAndItsThreadWritesNoLogLine) {
  StepPlugin plugin;
  platform::RecordingLogSink sink;
  plugin.PointLogAt(&sink);
  HostBuffers<double> in64 = Inputs<double>(kBlockSize, 0);
  HostBuffers<float> in32 = Inputs<float>(kBlockSize, 0);
  HostBuffers<double> out64(2, kBlockSize * 2, 0.0);
  HostBuffers<float> out32(2, kBlockSize, 0.0f);
  const HostBus i64 = Bus64(in64), o64 = Bus64(out64), i32 = Bus32(in32), o32 = Bus32(out32);
  const std::uint8_t bytes[] = {0xf0, 0xf7};
  // Fills the rings outside the guard, so that the first block has MIDI and SysEx from the view to
  // take.
  for (int i = 0; i < 3; ++i) {
    plugin.HandleMidiFromView(MidiMessage{0, 0xb0, 7, 1});
    plugin.HandleSysExFromView(SysExMessage{0, 2, bytes});
  }
  {
    // Counts within this scope. The buffers, buses and queued messages are made before it, so that
    // their allocations are not charged to the step.
    const testsupport::AllocationGuard guard;
    const auto events = [&](HostEvents& host) {
      host.ParamValue(0, 0.75, true, 3);
      host.Midi(MidiMessage{0, 0x80, 1, 0});
      host.SysEx(SysExMessage{1, 2, bytes});
    };
    plugin.audioStep.Process(Block(kBlockSize, SampleSize::Float64, &i64, &o64), events);
    plugin.audioStep.Process(Block(kBlockSize, SampleSize::Float32, &i32, &o32), events);
    plugin.audioStep.Process(Block(kBlockSize * 2, SampleSize::Float64, nullptr, &o64));
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Deallocations(), 0);
  }
  // An empty sink alone would also pass if nothing had tried to log; the refusals show that the
  // trace points were reached.
  EXPECT_GT(plugin.log.RefusedOnAudioStep(), 0) << "the host values' trace points were refused";
  EXPECT_TRUE(sink.Lines().empty());
  // Shows that the sink is really connected, without which the empty check above would prove
  // nothing.
  plugin.SetHost("Bitwig Studio", 0);
  EXPECT_FALSE(sink.Lines().empty()) << "the UI thread still logs";
}

}  // namespace
}  // namespace plugkit
