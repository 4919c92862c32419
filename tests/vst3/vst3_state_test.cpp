// The VST3 state stream: the state chunk and the bypass word, read whole or
// not at all, over host streams that move few bytes at a time or fail.
#include "tests/vst3/vst3_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/recording_log_sink.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"

namespace {

using Steinberg::IPtr;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using testsupport::ScriptedStream;
using testsupport::Vst3TestPlugin;

// Saves and restores plug-in state through getState and setState and compares the streams byte for
// byte. A stream is the plug-in's chunk followed by a four-byte bypass word in the machine's byte
// order, and the helpers build both parts so that tests can put together good and damaged streams.
// The main fixture holds two instances, an edited source that is saved and a target that loads.
// The echo tests send the target's own positions back to it and expect its state unchanged. The
// last tests use a test plug-in for a throwing save and an effect's bypass.
std::string Int32(std::int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// Asks the plug-in for its chunk directly, past the VST3 calls, so comparing it with a stream
// shows what getState adds.
std::string ChunkBytes(plugkit::PluginBase& plugin) {
  plugkit::StateChunk chunk;
  EXPECT_TRUE(plugin.SaveState(chunk));
  // The length is passed because the chunk is binary and may hold zero bytes, which would end a C
  // string early.
  return std::string(reinterpret_cast<const char*>(chunk.Bytes()), static_cast<std::size_t>(chunk.Size()));
}

// The default limit is far above the size of these states, so each write goes through in one piece
// unless a test asks for less.
std::string StreamOf(Steinberg::Vst::IComponent& component, int bytesPerWrite = 1 << 30) {
  ScriptedStream stream;
  stream.maxBytesPerCall = bytesPerWrite;
  EXPECT_EQ(component.getState(&stream), kResultOk);
  return stream.bytes;
}

class OrrinvaleState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(source->initialize(nullptr), kResultOk);
    ASSERT_EQ(target->initialize(nullptr), kResultOk);
    // Edits a number, a choice and a switch and sets a page text, so the source's stream differs
    // from a new instance's and loading it has something to change.
    source->setParamNormalized(0, 0.7);
    source->setParamNormalized(2, 0.5);
    source->setParamNormalized(20, 1.0);
    source->pageState = "{\"view\":3}";
  }
  void TearDown() override {
    source->terminate();
    target->terminate();
  }

  IPtr<Orrinvale> source = Steinberg::owned(new Orrinvale(plugkit::InstanceContext{}));
  IPtr<Orrinvale> target = Steinberg::owned(new Orrinvale(plugkit::InstanceContext{}));
};

TEST_F(OrrinvaleState, IsTheChunkAndTheBypassWordAndRestoresByteExactly) {
  const std::string saved = StreamOf(*source);
  EXPECT_EQ(saved, ChunkBytes(*source) + Int32(0));
  ScriptedStream stream(saved);
  ASSERT_EQ(target->setState(&stream), kResultOk);
  EXPECT_EQ(StreamOf(*target), saved);
  EXPECT_EQ(target->pageState, "{\"view\":3}");
  for (int i = 0; i < 55; ++i) {
    // The stored values must match exactly, and the controller's normalized positions must have
    // moved along with them.
    EXPECT_EQ(target->GetParam(i)->value.load(), source->GetParam(i)->value.load()) << i;
    EXPECT_DOUBLE_EQ(target->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(i)),
                     source->GetParam(i)->Normalize(source->GetParam(i)->value.load()))
        << i;
  }
}

TEST_F(OrrinvaleState, StreamsThatMoveOneByteAtATime) {
  // getState has to go on after a short write, and setState below after a short read; stopping at
  // the first would cut the state off after one byte.
  const std::string saved = StreamOf(*source, 1);
  EXPECT_EQ(saved, StreamOf(*source));
  ScriptedStream stream(saved);
  stream.maxBytesPerCall = 1;
  ASSERT_EQ(target->setState(&stream), kResultOk);
  EXPECT_EQ(StreamOf(*target), saved);
}

TEST_F(OrrinvaleState, TheBypassWordFollowsTheProcessor) {
  // Sets the processor's flag itself, as Orrinvale has no bypass parameter to go through. The word
  // is the last four bytes of the stream.
  source->isBypassed = true;
  const std::string saved = StreamOf(*source);
  EXPECT_EQ(saved.substr(saved.size() - 4), Int32(1));
}

TEST_F(OrrinvaleState, AFailedWriteIsReported) {
  ScriptedStream stream;
  stream.failWrites = true;
  EXPECT_EQ(source->getState(&stream), kResultFalse);
  // A null stream gets the same answer as one that refuses the write.
  EXPECT_EQ(source->getState(nullptr), kResultFalse);
}

TEST_F(OrrinvaleState, StreamsItCannotReadWholeChangeNothing) {
  // Compared after every case. The source's chunk holds other values, so even a partly applied
  // stream would show up.
  const std::string before = StreamOf(*target);
  const std::string chunk = ChunkBytes(*source);
  std::string longerText = chunk;
  // These bytes read as 2147483647 in little-endian order, the largest 32-bit signed length, so
  // adding it to an offset in 32 bits would overflow.
  std::memcpy(&longerText[4], "\xFF\xFF\xFF\x7F", 4);  // page-state length far past the end
  // The chunk without a bypass word is complete in itself, yet it must be refused, so nothing may
  // be applied before the word has been read. The cut chunk loses nine bytes and the appended word
  // gives back four, so it still ends five bytes short.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"three bytes", "Kvb"},
      {"no bypass word", chunk},
      {"cut inside the values", chunk.substr(0, chunk.size() - 9) + Int32(0)},
      {"text length past the end", longerText + Int32(0)},
      {"another plug-in's state", "<?xml version=\"1.0\"?><preset name=\"Warm\"/>" + Int32(0)},
  };
  for (const auto& c : cases) {
    ScriptedStream stream(c.bytes);
    EXPECT_EQ(target->setState(&stream), kResultFalse) << c.what;
    EXPECT_EQ(StreamOf(*target), before) << c.what;
  }
  EXPECT_EQ(target->setState(nullptr), kResultFalse);
}

TEST_F(OrrinvaleState, TheControllersOwnStateCallsDoNothing) {
  ScriptedStream stream("anything");
  EXPECT_EQ(source->setComponentState(&stream), kResultOk);
  // The cast makes the call through the controller interface, since component and controller are
  // one object here and setState has already served both.
  EXPECT_EQ(static_cast<Steinberg::Vst::IEditController*>(source.get())->setEditorState(&stream), kResultOk);
  EXPECT_EQ(static_cast<Steinberg::Vst::IEditController*>(source.get())->getEditorState(&stream), kResultOk);
  EXPECT_EQ(stream.bytes, "anything");
  // The cursor still at the start shows that nothing was read either.
  EXPECT_EQ(stream.cursor, 0);
}

// The ways a host sends a reopened session's own positions back. Ardour
// sends its float copy through the controller first, then the exact
// positions with the next block.
enum class EchoPath { Controller, ProcessorBlock, FloatControllerThenBlock };

// Positions are stored in id order, so the index into the result is the parameter id; both echo
// functions rely on that.
std::vector<double> PositionsOf(Orrinvale& plugin) {
  std::vector<double> positions;
  for (Steinberg::Vst::ParamID id = 0; id < kOrrinvaleParamCount; ++id) positions.push_back(plugin.getParamNormalized(id));
  return positions;
}

void EchoThroughController(Orrinvale& plugin, const std::vector<double>& positions, bool asFloat) {
  for (Steinberg::Vst::ParamID id = 0; id < kOrrinvaleParamCount; ++id) {
    // Rounding to float moves most positions slightly: 0.7 becomes about 0.69999999. The plug-in
    // therefore cannot count on getting back exactly the number it reported.
    const double position = asFloat ? static_cast<float>(positions[id]) : positions[id];
    ASSERT_EQ(plugin.setParamNormalized(id, position), kResultOk) << id;
  }
}

void EchoThroughBlock(Orrinvale& plugin, const std::vector<double>& positions) {
  // The calls follow the order VST3 asks for: setup, bus, active, processing, and the last two
  // undone in reverse. The 64 frames and 32-bit samples given here must match the block below.
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 64, 48000.0};
  ASSERT_EQ(plugin.setupProcessing(setup), kResultOk);
  plugin.activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
  plugin.setActive(true);
  plugin.setProcessing(true);
  Steinberg::Vst::ParameterChanges changes(kOrrinvaleParamCount);
  for (Steinberg::Vst::ParamID id = 0; id < kOrrinvaleParamCount; ++id) {
    Steinberg::int32 index = 0;
    // Each parameter gets a single point at offset 0, the start of the block. index only receives
    // the queue's and then the point's position and is not used further.
    changes.addParameterData(id, index)->addPoint(0, positions[id], index);
  }
  std::vector<float> left(64), right(64);
  float* channels[] = {left.data(), right.data()};
  Steinberg::Vst::AudioBusBuffers output{};
  output.numChannels = 2;
  output.channelBuffers32 = channels;
  Steinberg::Vst::ProcessData data{};
  data.symbolicSampleSize = Steinberg::Vst::kSample32;
  data.numSamples = 64;
  data.numOutputs = 1;
  data.outputs = &output;
  data.inputParameterChanges = &changes;
  EXPECT_EQ(plugin.process(data), kResultOk);
  plugin.setProcessing(false);
  plugin.setActive(false);
}

void EchoEveryPosition(Orrinvale& plugin, EchoPath path) {
  // Read once, before anything is sent, so the block carries the exact positions even when the
  // controller has just been given their float copies.
  const std::vector<double> positions = PositionsOf(plugin);
  // Controller runs only this step, ProcessorBlock only the next, and FloatControllerThenBlock
  // both in this order.
  if (path != EchoPath::ProcessorBlock) {
    EchoThroughController(plugin, positions, path == EchoPath::FloatControllerThenBlock);
  }
  if (path != EchoPath::Controller) EchoThroughBlock(plugin, positions);
}

class OrrinvaleStateEcho : public OrrinvaleState, public ::testing::WithParamInterface<EchoPath> {};

// Denormalize(Normalize(v)) misses some stored values by an ulp or so
// (Root 110, Ch2 Density 8, Filter Cutoff 2000); an echo must not move them.
TEST_P(OrrinvaleStateEcho, EchoedPositionsLeaveTheStateByteExact) {
  const std::string saved = StreamOf(*source);
  ScriptedStream stream(saved);
  ASSERT_EQ(target->setState(&stream), kResultOk);
  // The target echoes the positions it reports after loading, not the source's.
  EchoEveryPosition(*target, GetParam());
  EXPECT_EQ(StreamOf(*target), saved);
}

INSTANTIATE_TEST_SUITE_P(Paths, OrrinvaleStateEcho,
                         ::testing::Values(EchoPath::Controller, EchoPath::ProcessorBlock,
                                           EchoPath::FloatControllerThenBlock),
                         [](const ::testing::TestParamInfo<EchoPath>& info) {
                           switch (info.param) {
                             case EchoPath::Controller: return "Controller";
                             case EchoPath::ProcessorBlock: return "ProcessorBlock";
                             case EchoPath::FloatControllerThenBlock: return "FloatControllerThenBlock";
                           }
                           // Not reached for the three paths listed above; it gives the lambda a
                           // result after a switch without a default.
                           return "";
                         });

TEST(StateBoundary, AnExceptionInsideIsLoggedAndTheCallFails) {
  // Declared before the plug-in, which is handed its address, so the sink is still there when the
  // plug-in is released.
  platform::RecordingLogSink sink;
  plugkit::InstanceContext context;
  context.services.logSink = &sink;
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(new Vst3TestPlugin(
      Vst3TestPlugin::Config(plugkit::PluginKind::Instrument, "0-2", true, false), context));
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  plugin->saveThrows = true;
  ScriptedStream stream;
  EXPECT_EQ(plugin->getState(&stream), kResultFalse);
  // The failed save must leave no partial state in the host's stream.
  EXPECT_TRUE(stream.bytes.empty());
  const std::vector<std::string> errors = sink.Texts(platform::LogLevel::Error);
  // Fatal, because the next check reads the first entry.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("IComponent::getState"), std::string::npos) << errors[0];
  plugin->terminate();
}

TEST(EffectState, TheBypassWordReachesTheBypassParameter) {
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(
      new Vst3TestPlugin(Vst3TestPlugin::Config(plugkit::PluginKind::Effect, "2-2", false, false)));
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  // A new plug-in's own chunk with the word set to 1, so bypass is the only thing that this stream
  // changes.
  ScriptedStream stream(ChunkBytes(*plugin) + Int32(1));
  ASSERT_EQ(plugin->setState(&stream), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->getParamNormalized(65536), 1.0);
  // Loading moves the parameter only; the processor's flag is still off, as no block has run.
  EXPECT_FALSE(plugin->isBypassed);
  plugin->terminate();
}

}  // namespace
