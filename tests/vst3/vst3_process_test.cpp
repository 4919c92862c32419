// The VST3 steps of a process call: transport, host parameter changes and
// the MIDI parameters, input events, and output events.
#include "tests/vst3/vst3_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Steinberg::IPtr;
using Steinberg::kResultOk;
using Steinberg::Vst::ProcessContext;
using testsupport::Vst3TestPlugin;

IPtr<Vst3TestPlugin> MakePlugin(bool sendsMidi = false) {
  return Steinberg::owned(new Vst3TestPlugin(
      Vst3TestPlugin::Config(plugkit::PluginKind::Instrument, "0-2", true, sendsMidi)));
}

TEST(ReadProcessContext, TheKeptContextFillsTheTransport) {
  IPtr<Vst3TestPlugin> plugin = MakePlugin();
  ProcessContext context{};
  context.state = ProcessContext::kPlaying | ProcessContext::kCycleActive | ProcessContext::kProjectTimeMusicValid |
                  ProcessContext::kTempoValid;
  context.tempo = 96.0;
  context.projectTimeSamples = 48000;
  context.projectTimeMusic = 3.5;
  context.barPositionMusic = 0.0;
  context.cycleStartMusic = 2.0;
  context.cycleEndMusic = 10.0;
  context.timeSigNumerator = 7;
  context.timeSigDenominator = 8;
  plugin->ReadProcessContext(&context);
  const plugkit::TransportInfo& transport = plugin->transport;
  EXPECT_EQ(transport.bpm, 96.0);
  EXPECT_EQ(transport.sampleTime, 48000.0);
  EXPECT_EQ(transport.beatTime, 3.5);
  EXPECT_EQ(transport.barStartBeat, 0.0);
  EXPECT_EQ(transport.loopStartBeat, 2.0);
  EXPECT_EQ(transport.loopEndBeat, 10.0);
  EXPECT_EQ(transport.meterTop, 7);
  EXPECT_EQ(transport.meterBottom, 8);
  EXPECT_TRUE(transport.isPlaying);
  EXPECT_TRUE(transport.isLooping);

  // A block without a context keeps the last one.
  plugin->transport = {};
  plugin->ReadProcessContext(nullptr);
  EXPECT_EQ(plugin->transport.bpm, 96.0);
  EXPECT_EQ(plugin->transport.meterTop, 7);

  context.state = ProcessContext::kTempoValid;
  plugin->ReadProcessContext(&context);
  EXPECT_EQ(plugin->transport.sampleTime, -1.0);
  EXPECT_FALSE(plugin->transport.isPlaying);
  EXPECT_FALSE(plugin->transport.isLooping);
}

}  // namespace
