// The behaviour keyed by the host's name: WaveLab has its state read on past
// read errors, Ardour and Mixbus have every bus arrangement accepted
// unchanged, REAPER passes only the space key to the editor.
#include "tests/vst3/vst3_test_support.h"

#include <gtest/gtest.h>

#include <string>

#include "vst3/plugin_vst3_view.h"

namespace {

using Steinberg::IPtr;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using testsupport::Vst3TestPlugin;

// What one host name should switch on. The flags are expectations for the tests and are not passed
// to the plug-in, which gets only the name.
struct HostCase {
  const char* hostName;
  bool readsPastErrors;
  bool acceptsEveryArrangement;
  bool onlySpaceKey;
};

// Runs each test once per host, on a new instrument with one stereo output layout and no inputs.
// The name reaches the plug-in through the context given to initialize.
class HostQuirks : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override {
    host = Steinberg::owned(new testsupport::NamedHostApplication(GetParam().hostName));
    ASSERT_EQ(plugin->initialize(host), kResultOk);
  }
  void TearDown() override { plugin->terminate(); }

  IPtr<testsupport::NamedHostApplication> host;
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(
      new Vst3TestPlugin(Vst3TestPlugin::Config(plugkit::PluginKind::Instrument, "0-2", true, false)));
};

TEST_P(HostQuirks, StateReadingAfterAReadError) {
  plugkit::StateChunk chunk;
  plugin->GetParam(0)->Store(12.5);
  ASSERT_TRUE(plugin->SaveState(chunk));
  std::string bytes(reinterpret_cast<const char*>(chunk.Bytes()), static_cast<std::size_t>(chunk.Size()));
  bytes.append(4, '\0');
  // Storing 80 after saving 12.5 makes the outcome visible: 12.5 means the state was applied, 80
  // that it was refused and the old value kept.
  plugin->GetParam(0)->Store(80.0);
  testsupport::ScriptedStream stream(bytes);
  stream.maxBytesPerCall = 8;
  // The same scripted read failure is given to every host; only the host's name decides whether
  // setState carries on to kResultOk or gives kResultFalse.
  stream.failingReads = {0};
  const bool readsOn = GetParam().readsPastErrors;
  EXPECT_EQ(plugin->setState(&stream), readsOn ? kResultOk : kResultFalse);
  EXPECT_EQ(plugin->GetParam(0)->value.load(), readsOn ? 12.5 : 80.0);
}

TEST_P(HostQuirks, BusArrangementsTheLayoutsDoNotHave) {
  Steinberg::Vst::SpeakerArrangement mono = Steinberg::Vst::SpeakerArr::kMono;
  const bool acceptsAll = GetParam().acceptsEveryArrangement;
  EXPECT_EQ(plugin->setBusArrangements(nullptr, 0, &mono, 1), acceptsAll ? kResultOk : kResultFalse);
  Steinberg::Vst::SpeakerArrangement reported = 0;
  ASSERT_EQ(plugin->getBusArrangement(Steinberg::Vst::kOutput, 0, reported), kResultTrue);
  // Checked for both answers: even where the mono request is accepted, the bus goes on reporting
  // stereo, so acceptance changes nothing in the plug-in.
  EXPECT_EQ(reported, Steinberg::Vst::SpeakerArr::kStereo);
}

TEST_P(HostQuirks, KeysThatReachTheEditor) {
  IPtr<Steinberg::IPlugView> view = Steinberg::owned(plugin->createView("editor"));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->onKeyDown(u'a', 0, 1), GetParam().onlySpaceKey ? kResultFalse : kResultTrue);
  // Key code 7 with modifier 4 has to arrive as virtual key 32 with the text " " and ctrl set. It
  // is taken under every host name.
  EXPECT_EQ(view->onKeyDown(0, 7, 4), kResultTrue);
  // Asserted rather than expected, since back and front below are undefined on an empty list.
  ASSERT_EQ(plugin->keysDown.size(), GetParam().onlySpaceKey ? 1u : 2u);
  // The space was sent last, so it is at the back whether or not the letter before it got through.
  const plugkit::KeyStroke& space = plugin->keysDown.back();
  EXPECT_EQ(space.virtualKey, 32);
  EXPECT_STREQ(space.utf8, " ");
  EXPECT_TRUE(space.ctrl);
  if (!GetParam().onlySpaceKey) {
    EXPECT_EQ(plugin->keysDown.front().virtualKey, 0x41);
    EXPECT_TRUE(plugin->keysDown.front().shift);
  }
}

// The last case has no flag set and covers the behaviour under an ordinary host name.
INSTANTIATE_TEST_SUITE_P(ByHostName, HostQuirks,
                         ::testing::Values(HostCase{"WaveLab Pro 11", true, false, false},
                                           HostCase{"Ardour", false, true, false},
                                           HostCase{"Harrison Mixbus", false, true, false},
                                           HostCase{"REAPER", false, false, true},
                                           HostCase{"Bitwig Studio", false, false, false}),
                         [](const auto& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so spaces are dropped and the words run together.
                           for (const char* c = info.param.hostName; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
