// Buses from the channel layouts, the speaker arrangements, and the host's
// arrangement proposals.
#include "tests/vst3/vst3_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io_layout.h"
#include "synth/orrinvale.h"
#include "vst3/speaker_arrangement.h"
#include "vst3/vst3_text.h"

namespace {

using Steinberg::IPtr;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::Vst::BusInfo;
using Steinberg::Vst::SpeakerArrangement;
using testsupport::Vst3TestPlugin;
namespace Arr = Steinberg::Vst::SpeakerArr;

// "name type flags channels" of every bus of a kind and direction.
std::vector<std::string> Buses(Steinberg::Vst::IComponent& component, Steinberg::Vst::MediaType type,
                               Steinberg::Vst::BusDirection direction) {
  std::vector<std::string> buses;
  for (int i = 0; i < component.getBusCount(type, direction); ++i) {
    BusInfo info{};
    EXPECT_EQ(component.getBusInfo(type, direction, i, info), Steinberg::kResultTrue);
    buses.push_back(plugkit::HostTextToUtf8(info.name) + " " + std::to_string(info.busType) + " " +
                    std::to_string(info.flags) + " " + std::to_string(info.channelCount));
  }
  return buses;
}

// Asks for the arrangement of each bus that the component counts, in bus order, so a changed
// number of buses shows up in a comparison as well as a changed arrangement.
std::vector<SpeakerArrangement> Arrangements(Steinberg::Vst::IAudioProcessor& processor,
                                             Steinberg::Vst::IComponent& component,
                                             Steinberg::Vst::BusDirection direction) {
  std::vector<SpeakerArrangement> arrangements;
  for (int i = 0; i < component.getBusCount(Steinberg::Vst::kAudio, direction); ++i) {
    // The type is unsigned, so -1 sets every bit. The result code is not checked: a call that
    // leaves the value alone shows up as this mask, which matches none of the expected
    // arrangements.
    SpeakerArrangement arrangement = -1;
    processor.getBusArrangement(direction, i, arrangement);
    arrangements.push_back(arrangement);
  }
  return arrangements;
}

// Each non-zero mask has one bit per channel: 0x63F has 2 + 2 + 4 = 8 bits for "8-8", and 0x37 has
// 2 + 3 = 5 for "5-5". Eleven channels and the wildcard layout have no arrangement and give 0.
TEST(SpeakerArrangementForChannels, TheUsualArrangementOfEachCount) {
  const struct {
    const char* layout;
    SpeakerArrangement expected;
  } cases[] = {
      {"1-1", 0x80000},          {"2-2", 0x3},          {"3-3", 0x7},         {"4-4", 0xF00000},
      {"5-5", 0x37},             {"6-6", 0x3F},         {"7-7", 0xF7},        {"8-8", 0x63F},
      {"9-9", 0x7C000F00000},    {"10-10", 0x300063F},  {"16-16", 0x3FFC000F00000},
      {"11-11", 0},              {"*-*", 0},
  };
  for (const auto& c : cases) {
    std::vector<plugkit::IoLayout> layouts;
    int in = 0, out = 0;
    plugkit::ParseIoLayouts(c.layout, layouts, in, out);
    // One layout must come out of the string, since the checks below index layouts[0].
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(plugkit::SpeakerArrangementForChannels(plugkit::BusDirection::Input, 0, layouts[0]), c.expected)
        << c.layout;
    EXPECT_EQ(plugkit::SpeakerArrangementForChannels(plugkit::BusDirection::Output, 0, layouts[0]), c.expected)
        << c.layout;
    // These layouts have a single output bus, so bus index 1 is past the end and must give 0 for
    // every channel count.
    EXPECT_EQ(plugkit::SpeakerArrangementForChannels(plugkit::BusDirection::Output, 1, layouts[0]), 0) << c.layout;
  }
}

TEST(PluginVST3Buses, OrrinvaleHasAStereoOutputAndAMidiInput) {
  IPtr<Orrinvale> plugin = Steinberg::owned(new Orrinvale(plugkit::InstanceContext{}));
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  EXPECT_TRUE(Buses(*plugin, Steinberg::Vst::kAudio, Steinberg::Vst::kInput).empty());
  // Read as type 0 (main), flags 1 (active by default) and two channels. In the event bus below,
  // the last number counts event channels instead.
  EXPECT_EQ(Buses(*plugin, Steinberg::Vst::kAudio, Steinberg::Vst::kOutput), std::vector<std::string>{"Output 0 1 2"});
  EXPECT_EQ(Buses(*plugin, Steinberg::Vst::kEvent, Steinberg::Vst::kInput),
            std::vector<std::string>{"MIDI Input 0 1 1"});
  EXPECT_TRUE(Buses(*plugin, Steinberg::Vst::kEvent, Steinberg::Vst::kOutput).empty());
  plugin->terminate();
}

// One plugin configuration and the bus descriptions expected from it, in the format that Buses
// builds. An empty list means that the direction must have no bus of that kind.
struct BusesCase {
  plugkit::PluginKind kind;
  const char* layouts;
  bool receivesMidi;
  bool sendsMidi;
  std::vector<std::string> audioInputs;
  std::vector<std::string> audioOutputs;
  std::vector<std::string> eventInputs;
  std::vector<std::string> eventOutputs;
};

// Inputs and outputs are chosen separately. In "1.1-1 2-2.2" the two mono inputs come from the
// first layout and the two stereo outputs from the second, though no single layout has both. The
// second bus of a direction is auxiliary (type 1) and not active by default (flags 0). A MIDI
// effect without layouts still gets an output bus, with zero channels.
TEST(PluginVST3Buses, TheLayoutsWithTheMostBusesOfEachDirection) {
  const BusesCase cases[] = {
      {plugkit::PluginKind::Effect, "2-2 2.2-2", false, false, {"Main 0 1 2", "Aux 1 0 2"}, {"Output 0 1 2"}, {}, {}},
      {plugkit::PluginKind::Effect, "1.1-1 2-2.2", false, false, {"Main 0 1 1", "Aux 1 0 1"},
       {"Output 0 0 1 2", "Output 1 1 0 2"}, {}, {}},
      {plugkit::PluginKind::MidiEffect, "", true, true, {}, {"Dummy Output 0 0 0"}, {"MIDI Input 0 1 1"},
       {"MIDI Output 0 1 1"}},
  };
  for (const BusesCase& c : cases) {
    IPtr<Vst3TestPlugin> plugin =
        Steinberg::owned(new Vst3TestPlugin(Vst3TestPlugin::Config(c.kind, c.layouts, c.receivesMidi, c.sendsMidi)));
    ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
    EXPECT_EQ(Buses(*plugin, Steinberg::Vst::kAudio, Steinberg::Vst::kInput), c.audioInputs) << c.layouts;
    EXPECT_EQ(Buses(*plugin, Steinberg::Vst::kAudio, Steinberg::Vst::kOutput), c.audioOutputs) << c.layouts;
    EXPECT_EQ(Buses(*plugin, Steinberg::Vst::kEvent, Steinberg::Vst::kInput), c.eventInputs) << c.layouts;
    EXPECT_EQ(Buses(*plugin, Steinberg::Vst::kEvent, Steinberg::Vst::kOutput), c.eventOutputs) << c.layouts;
    plugin->terminate();
  }
}

// One proposal from a host, the answer expected and the arrangements reported after it. The lists
// may be empty or longer than the plugin's bus count.
struct ArrangementCase {
  const char* what;
  std::vector<SpeakerArrangement> inputs;
  std::vector<SpeakerArrangement> outputs;
  bool accepted;
  // What the processor reports afterwards.
  std::vector<SpeakerArrangement> inputsAfter;
  std::vector<SpeakerArrangement> outputsAfter;
};

class ArrangementProposals : public ::testing::TestWithParam<ArrangementCase> {};

// Each case starts from a fresh plugin with the layouts 1-1, 2-2 and 2.2-2. Before any proposal it
// has the buses of the largest, two stereo inputs and one stereo output, so that is also what a
// refused proposal must leave behind.
TEST_P(ArrangementProposals, AreAcceptedWhenALayoutHasTheirChannelCounts) {
  const ArrangementCase& c = GetParam();
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(
      new Vst3TestPlugin(Vst3TestPlugin::Config(plugkit::PluginKind::Effect, "1-1 2-2 2.2-2", false, false)));
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  // setBusArrangements takes pointers to non-const values, while the case is const, so it gets
  // copies.
  std::vector<SpeakerArrangement> inputs = c.inputs;
  std::vector<SpeakerArrangement> outputs = c.outputs;
  EXPECT_EQ(plugin->setBusArrangements(inputs.data(), static_cast<Steinberg::int32>(inputs.size()), outputs.data(),
                                       static_cast<Steinberg::int32>(outputs.size())),
            c.accepted ? kResultOk : kResultFalse);
  // Read back through the plugin, because acceptance can change the number of buses: after "mono"
  // one input is reported instead of the two it started with.
  EXPECT_EQ(Arrangements(*plugin, *plugin, Steinberg::Vst::kInput), c.inputsAfter);
  EXPECT_EQ(Arrangements(*plugin, *plugin, Steinberg::Vst::kOutput), c.outputsAfter);
  plugin->terminate();
}

// Matching goes by channel count, not by speaker position. "other stereo" proposes a surround
// pair, is accepted as two channels and is then reported as plain stereo. "stereo to mono" fails
// although both counts occur, because no layout joins 2 in with 1 out. "5.1" needs six channels
// and "three inputs" a third bus, which no layout has.
INSTANTIATE_TEST_SUITE_P(
    ForThreeLayouts, ArrangementProposals,
    ::testing::Values(
        ArrangementCase{"mono", {Arr::kMono}, {Arr::kMono}, true, {Arr::kMono}, {Arr::kMono}},
        ArrangementCase{"stereo", {Arr::kStereo}, {Arr::kStereo}, true, {Arr::kStereo}, {Arr::kStereo}},
        ArrangementCase{"side chain", {Arr::kStereo, Arr::kStereo}, {Arr::kStereo}, true,
                        {Arr::kStereo, Arr::kStereo}, {Arr::kStereo}},
        ArrangementCase{"other stereo", {Arr::kStereoSurround}, {Arr::kStereoSurround}, true, {Arr::kStereo},
                        {Arr::kStereo}},
        ArrangementCase{"stereo to mono", {Arr::kStereo}, {Arr::kMono}, false, {Arr::kStereo, Arr::kStereo},
                        {Arr::kStereo}},
        ArrangementCase{"5.1", {Arr::k51}, {Arr::k51}, false, {Arr::kStereo, Arr::kStereo}, {Arr::kStereo}},
        ArrangementCase{"three inputs", {Arr::kStereo, Arr::kStereo, Arr::kStereo}, {Arr::kStereo}, false,
                        {Arr::kStereo, Arr::kStereo}, {Arr::kStereo}},
        ArrangementCase{"no buses", {}, {}, false, {Arr::kStereo, Arr::kStereo}, {Arr::kStereo}}),
    [](const auto& info) {
      std::string name;
      // Test names may not hold spaces or dots, so "side chain" becomes side_chain and "5.1"
      // becomes 5_1. The cast is needed because isalnum is undefined for negative char values.
      for (const char* c = info.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// The proposals run one after another on the same instance, so the last check also shows that five
// refusals in a row left the accepted stereo output in place.
TEST(PluginVST3Buses, OrrinvaleTakesOnlyItsStereoOutput) {
  IPtr<Orrinvale> plugin = Steinberg::owned(new Orrinvale(plugkit::InstanceContext{}));
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  SpeakerArrangement stereo = Arr::kStereo;
  SpeakerArrangement mono = Arr::kMono;
  // An instrument without audio inputs is proposed with a null pointer and a count of 0, which
  // must count as a valid empty list.
  EXPECT_EQ(plugin->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
  EXPECT_EQ(plugin->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
  EXPECT_EQ(plugin->setBusArrangements(nullptr, 0, nullptr, 0), kResultFalse);
  EXPECT_EQ(plugin->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);
  // A count of 1 with a null array must be refused before the array is read, and so must the
  // negative count on the next line.
  EXPECT_EQ(plugin->setBusArrangements(nullptr, 0, nullptr, 1), kResultFalse);
  EXPECT_EQ(plugin->setBusArrangements(nullptr, -1, &stereo, 1), kResultFalse);
  EXPECT_EQ(Arrangements(*plugin, *plugin, Steinberg::Vst::kOutput), std::vector<SpeakerArrangement>{Arr::kStereo});
  plugin->terminate();
}

}  // namespace
