// PluginVST3 as component and controller: interfaces, life cycle, host
// identification, processing set-up, MIDI mapping, programs, channel
// context, and the edits that reach the host.
#include "tests/vst3/vst3_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "synth/orrinvale.h"
#include "vst3/plugin_vst3_view.h"
#include "vst3/vst3_text.h"

namespace {

using Steinberg::IPtr;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using testsupport::Vst3TestPlugin;

// Builds plugins directly in the test process and drives them through the calls a host makes,
// without loading a bundle. Two makers supply the instances: this one a configurable test plugin,
// the other the real instrument. Most tests bracket their work with initialize and terminate,
// while a few show what already works before initialize. Where calls back to the host matter, a
// recording handler turns each into a string, so both their order and their absence can be
// compared. It has to be unlinked before it goes out of scope.
IPtr<Vst3TestPlugin> MakeTestPlugin(plugkit::PluginKind kind = plugkit::PluginKind::Instrument,
                                    const char* layouts = "0-2", bool receivesMidi = true, bool sendsMidi = false) {
  return Steinberg::owned(new Vst3TestPlugin(Vst3TestPlugin::Config(kind, layouts, receivesMidi, sendsMidi)));
}

IPtr<Orrinvale> MakeOrrinvale() { return Steinberg::owned(new Orrinvale(plugkit::InstanceContext{})); }

TEST(PluginVST3Component, AnswersItsInterfacesAndRefusesTheConnectionPoint) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  const Steinberg::FUID* answered[] = {
      &Steinberg::Vst::IMidiMapping::iid,          &Steinberg::Vst::ChannelContext::IInfoListener::iid,
      &Steinberg::Vst::IComponent::iid,            &Steinberg::Vst::IAudioProcessor::iid,
      &Steinberg::Vst::IProcessContextRequirements::iid, &Steinberg::Vst::IUnitInfo::iid,
      &Steinberg::Vst::IEditController::iid,       &Steinberg::Vst::IEditController2::iid,
      &Steinberg::IPluginBase::iid,                &Steinberg::FUnknown::iid,
  };
  for (const Steinberg::FUID* iid : answered) {
    Steinberg::FUnknown* face = nullptr;
    // A successful queryInterface adds a reference, which the release below gives back. Without
    // that the plugin would outlive its IPtr.
    ASSERT_EQ(plugin->queryInterface(iid->toTUID(), reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_NE(face, nullptr);
    face->release();
  }
  // Starts as a non-null pointer, so the null check after the refused query proves that the call
  // itself cleared it.
  void* none = &none;
  EXPECT_EQ(plugin->queryInterface(Steinberg::Vst::IConnectionPoint::iid, &none), Steinberg::kNoInterface);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(plugin->isA("PluginVST3"));
  // These names are compared as text with the class chain, so a changed base class or a renamed
  // one shows up here.
  for (const char* base : {"SingleComponentEffect", "EditControllerEx1", "EditController", "ComponentBase", "FObject"}) {
    EXPECT_TRUE(plugin->isTypeOf(base)) << base;
  }
}

// The counts taken after the first initialize are the reference. Both later calls, with the same
// host and with none, must fail before adding parameters, units or buses. After terminate the
// parameter count is back to 0.
TEST(PluginVST3Component, ASecondInitializeIsRefusedAndPublishesNothingTwice) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  IPtr<testsupport::NamedHostApplication> host = Steinberg::owned(new testsupport::NamedHostApplication("Bitwig Studio"));
  ASSERT_EQ(plugin->initialize(host), kResultOk);
  const int parameters = plugin->getParameterCount();
  const int units = plugin->getUnitCount();
  EXPECT_EQ(plugin->initialize(host), kResultFalse);
  EXPECT_EQ(plugin->initialize(nullptr), kResultFalse);
  EXPECT_EQ(plugin->getParameterCount(), parameters);
  EXPECT_EQ(plugin->getUnitCount(), units);
  EXPECT_EQ(plugin->getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput), 1);
  EXPECT_EQ(plugin->getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kInput), 1);
  plugin->terminate();
  EXPECT_EQ(plugin->getParameterCount(), 0);
}

// One instance goes through three life cycles. A null host identifies nothing and leaves the
// question open, so REAPER is still recognised in the second cycle. That answer then sticks:
// Ardour in the third leaves the code at Reaper.
TEST(PluginVST3Component, KnowsItsHostFromTheFirstHostApplicationOnly) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  EXPECT_EQ(plugin->hostCode, plugkit::HostCode::NotIdentified);
  plugin->terminate();
  IPtr<testsupport::NamedHostApplication> reaper = Steinberg::owned(new testsupport::NamedHostApplication("REAPER"));
  ASSERT_EQ(plugin->initialize(reaper), kResultOk);
  EXPECT_EQ(plugin->hostName, "REAPER");
  EXPECT_EQ(plugin->hostCode, plugkit::HostCode::Reaper);
  EXPECT_EQ(plugin->hostVersionCode, 0);
  plugin->terminate();
  IPtr<testsupport::NamedHostApplication> ardour = Steinberg::owned(new testsupport::NamedHostApplication("Ardour"));
  ASSERT_EQ(plugin->initialize(ardour), kResultOk);
  EXPECT_EQ(plugin->hostCode, plugkit::HostCode::Reaper);
  plugin->terminate();
}

// "Wav" takes 3 bytes and each é takes 2 in UTF-8, so a name cut between characters has 3 + 2n
// bytes, an odd number. The longest that fits the limit is 3 + 2 * 62 = 127. An even size would
// mean that the cut split an é.
TEST(PluginVST3Component, LongAndNonAsciiHostNamesAreCutWhole) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  std::string name = "Wavé";
  while (name.size() < 200) name += "é";
  IPtr<testsupport::NamedHostApplication> host = Steinberg::owned(new testsupport::NamedHostApplication(name));
  ASSERT_EQ(plugin->initialize(host), kResultOk);
  EXPECT_LE(plugin->hostName.size(), 127u);
  EXPECT_EQ(plugin->hostName.rfind("Wav\xC3\xA9\xC3\xA9", 0), 0u);
  EXPECT_EQ(plugin->hostName.size() % 2, 1u);
  plugin->terminate();
}

struct MidiMappingCase {
  Steinberg::int32 bus;
  Steinberg::int16 channel;
  Steinberg::Vst::CtrlNumber controller;
  Steinberg::tresult result;
  Steinberg::Vst::ParamID id;
};

// The parameter id is 65538 plus the controller number: 7 gives 65545 and 0 gives 65538. Numbers
// 128 and 129 are VST3's aftertouch and pitch bend, and 130 is the first one refused. Another bus,
// another channel or a negative controller is refused too.
TEST(PluginVST3Component, MidiControllersOfBusAndChannelZeroMapToTheirParameters) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  const MidiMappingCase cases[] = {
      {0, 0, 7, kResultOk, 65545},     {0, 0, 0, kResultOk, 65538},   {0, 0, 128, kResultOk, 65666},
      {0, 0, 129, kResultOk, 65667},   {0, 1, 7, kResultFalse, 0},    {1, 0, 7, kResultFalse, 0},
      {0, 0, 130, kResultFalse, 0},    {0, 0, 131, kResultFalse, 0},  {0, 0, -1, kResultFalse, 0},
  };
  for (const MidiMappingCase& c : cases) {
    Steinberg::Vst::ParamID id = 0;
    EXPECT_EQ(plugin->getMidiControllerAssignment(c.bus, c.channel, c.controller, id), c.result) << c.controller;
    if (c.result == kResultOk) {
      EXPECT_EQ(id, c.id);
      // A mapped id is of use to the host only if it also names a published parameter, so each one
      // is looked up again.
      Steinberg::Vst::ParameterInfo info{};
      EXPECT_EQ(plugin->getParameterInfoByTag(id, info), kResultOk);
    }
  }
  plugin->terminate();
}

TEST(PluginVST3Component, LatencyAndTailReachTheHost) {
  IPtr<Vst3TestPlugin> plugin = MakeTestPlugin();
  testsupport::RecordingComponentHandler handler;
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  plugin->setComponentHandler(&handler);
  EXPECT_EQ(plugin->getTailSamples(), 0u);
  // INT_MAX stands for an endless tail and must reach the host as VST3's infinite tail, all 32
  // bits set. Other lengths pass through as they are, like 4800 below.
  plugin->ChangeTailLength(INT_MAX);
  EXPECT_EQ(plugin->getTailSamples(), 0xFFFFFFFFu);
  plugin->ChangeTailLength(4800);
  EXPECT_EQ(plugin->getTailSamples(), 4800u);
  plugin->ChangeLatency(64);
  EXPECT_EQ(plugin->getLatencySamples(), 64u);
  plugin->NotifyHostParamInfoChanged();
  // Restart flag 8 is the latency change and 16 the changed parameter titles. The two tail changes
  // above leave no entry, since the host reads the tail through getTailSamples.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"restart 8", "restart 16"}));
  // The handler is declared after the plugin and so destroyed before it. The plugin must drop the
  // pointer first.
  plugin->setComponentHandler(nullptr);
  plugin->terminate();
}

TEST(PluginVST3Component, ProcessesThirtyTwoAndSixtyFourBitSamplesOnly) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  EXPECT_EQ(plugin->canProcessSampleSize(Steinberg::Vst::kSample32), kResultOk);
  EXPECT_EQ(plugin->canProcessSampleSize(Steinberg::Vst::kSample64), kResultOk);
  EXPECT_EQ(plugin->canProcessSampleSize(2), kResultFalse);
}

struct SetupCase {
  const char* what;
  Steinberg::int32 sampleSize;
  double sampleRate;
  Steinberg::int32 maxBlock;
};

// A valid set-up at 44100 Hz and 256 frames goes first. The bad ones use other rates and block
// sizes, so any field stored before the refusal would show in the two checks after each call.
TEST(PluginVST3Component, BadProcessingSetupsAreRefusedAndChangeNothing) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  Steinberg::Vst::ProcessSetup good{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 256, 44100.0};
  ASSERT_EQ(plugin->setupProcessing(good), kResultOk);
  const SetupCase cases[] = {
      {"sample size", 2, 48000.0, 512},
      {"zero rate", Steinberg::Vst::kSample32, 0.0, 512},
      {"negative rate", Steinberg::Vst::kSample32, -48000.0, 512},
      {"NaN rate", Steinberg::Vst::kSample64, std::numeric_limits<double>::quiet_NaN(), 512},
      {"infinite rate", Steinberg::Vst::kSample64, std::numeric_limits<double>::infinity(), 512},
      {"empty block", Steinberg::Vst::kSample32, 48000.0, 0},
      {"negative block", Steinberg::Vst::kSample32, 48000.0, -64},
      {"huge block", Steinberg::Vst::kSample32, 48000.0, plugkit::PluginVST3::kMaxBlockFrames + 1},
  };
  for (const SetupCase& c : cases) {
    // ProcessSetup takes the block size before the sample rate, the reverse of SetupCase, so the
    // fields are swapped here.
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, c.sampleSize, c.maxBlock, c.sampleRate};
    EXPECT_EQ(plugin->setupProcessing(setup), kResultFalse) << c.what;
    EXPECT_EQ(plugin->sampleRate, 44100.0) << c.what;
    EXPECT_EQ(plugin->blockFrames, 256) << c.what;
  }
  plugin->terminate();
}

// 65537 is the id of the program list. List 0 is refused even for index 0, which exists in the
// real list, and a plugin without presets refuses 65537 as well.
TEST(PluginVST3Component, ProgramNamesOfThePresetList) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  Steinberg::Vst::String128 name{};
  ASSERT_EQ(plugin->getProgramName(65537, 0, name), kResultOk);
  EXPECT_EQ(plugkit::HostTextToUtf8(name), "empty");
  ASSERT_EQ(plugin->getProgramName(65537, 1, name), kResultOk);
  EXPECT_EQ(plugkit::HostTextToUtf8(name), "");
  EXPECT_EQ(plugin->getProgramName(0, 0, name), kResultFalse);
  plugin->terminate();

  IPtr<Vst3TestPlugin> withoutPresets = MakeTestPlugin();
  EXPECT_EQ(withoutPresets->getProgramName(65537, 0, name), kResultFalse);
}

// The plugin is not initialized here: channel notices must be accepted before that. The null list
// is refused first, without harm to the notices that follow.
TEST(PluginVST3Component, KeepsWhatTheHostTellsOfTheTrack) {
  IPtr<Orrinvale> plugin = MakeOrrinvale();
  EXPECT_EQ(plugin->setChannelContextInfos(nullptr), kResultFalse);
  IPtr<Steinberg::Vst::IAttributeList> list = Steinberg::Vst::HostAttributeList::make();
  namespace Keys = Steinberg::Vst::ChannelContext;
  // Each string comes with its length under a separate key, 6 for "Drones", and the plugin reads
  // both.
  list->setInt(Keys::kChannelNameLengthKey, 6);
  list->setString(Keys::kChannelNameKey, u"Drones");
  list->setInt(Keys::kChannelUIDLengthKey, 3);
  list->setString(Keys::kChannelUIDKey, u"t42");
  list->setInt(Keys::kChannelIndexKey, 7);
  // The colour is packed as alpha, red, green and blue from the top byte down, so 0xFF123456 must
  // come back as 0x12, 0x34 and 0x56 with the alpha left out.
  list->setInt(Keys::kChannelColorKey, static_cast<Steinberg::int64>(0xFF123456));
  list->setInt(Keys::kChannelIndexNamespaceOrderKey, 2);
  list->setInt(Keys::kChannelIndexNamespaceLengthKey, 5);
  list->setString(Keys::kChannelIndexNamespaceKey, u"Group");
  ASSERT_EQ(plugin->setChannelContextInfos(list), kResultOk);
  std::string text;
  plugin->ReadTrackName(text);
  EXPECT_EQ(text, "Drones");
  EXPECT_EQ(plugin->channelUid, "t42");
  EXPECT_EQ(plugin->ReadTrackIndex(), 7);
  EXPECT_EQ(plugin->ReadTrackNamespaceIndex(), 2);
  plugin->ReadTrackNamespace(text);
  EXPECT_EQ(text, "Group");
  int red = 0, green = 0, blue = 0;
  plugin->ReadTrackColour(red, green, blue);
  EXPECT_EQ(red, 0x12);
  EXPECT_EQ(green, 0x34);
  EXPECT_EQ(blue, 0x56);

  // A later notice with only a new name keeps the rest; an absurd length is
  // cut instead of trusted.
  IPtr<Steinberg::Vst::IAttributeList> renamed = Steinberg::Vst::HostAttributeList::make();
  renamed->setInt(Keys::kChannelNameLengthKey, std::numeric_limits<Steinberg::int64>::max());
  renamed->setString(Keys::kChannelNameKey, u"Pads");
  ASSERT_EQ(plugin->setChannelContextInfos(renamed), kResultOk);
  plugin->ReadTrackName(text);
  EXPECT_EQ(text, "Pads");
  EXPECT_EQ(plugin->ReadTrackIndex(), 7);
}

// Gives each test an initialized plugin with a recording handler attached. The handler is declared
// after the plugin and destroyed before it, so TearDown has to unlink it before terminate.
class PluginVST3Edits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
    plugin->setComponentHandler(&handler);
  }
  void TearDown() override {
    plugin->setComponentHandler(nullptr);
    plugin->terminate();
  }

  IPtr<Vst3TestPlugin> plugin = MakeTestPlugin();
  testsupport::RecordingComponentHandler handler;
};

// Parameter 0 runs from 0 to 100, so the normalized 0.25 is stored as 25.0. The edit has to change
// the plugin's own value as well as reach the host.
TEST_F(PluginVST3Edits, ViewEditsReachTheHostInsideBeginAndEnd) {
  plugin->BeginEditFromView(0);
  plugin->SetParamFromView(0, 0.25);
  plugin->EndEditFromView(0);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 0", "perform 0 0.25", "end 0"}));
  EXPECT_DOUBLE_EQ(plugin->getParamNormalized(0), 0.25);
  EXPECT_DOUBLE_EQ(plugin->GetParam(0)->value.load(), 25.0);

  handler.calls.clear();
  // NaN and the unknown index 9 must be dropped before the host hears of them, and the earlier
  // 0.25 must survive.
  plugin->SetParamFromView(0, std::numeric_limits<double>::quiet_NaN());
  plugin->SetParamFromView(9, 0.5);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_DOUBLE_EQ(plugin->getParamNormalized(0), 0.25);
}

TEST_F(PluginVST3Edits, AllParametersGoToTheHostAsOneGroup) {
  plugin->GetParam(0)->Store(75.0);
  plugin->ReportAllParamsToHost();
  // Group start, one perform for each of the four parameters and group finish make six calls. No
  // begin or end surrounds the single values.
  ASSERT_EQ(handler.calls.size(), 6u);
  EXPECT_EQ(handler.calls.front(), "group start");
  EXPECT_EQ(handler.calls[1], "perform 0 0.75");
  EXPECT_EQ(handler.calls.back(), "group finish");
  EXPECT_DOUBLE_EQ(plugin->getParamNormalized(0), 0.75);
}

TEST_F(PluginVST3Edits, HostValuesAreStoredAndOutOfRangeOnesRefused) {
  EXPECT_EQ(plugin->setParamNormalized(0, 0.4), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->GetParam(0)->value.load(), 40.0);
  // A finite value above 1 is clamped, not refused: 7.0 counts as 1.0 and stores 100.0. NaN is
  // refused, because it cannot be clamped to a meaningful value.
  EXPECT_EQ(plugin->setParamNormalized(0, 7.0), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->GetParam(0)->value.load(), 100.0);
  EXPECT_EQ(plugin->setParamNormalized(0, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
  EXPECT_DOUBLE_EQ(plugin->GetParam(0)->value.load(), 100.0);
  // 4 is the first id after the plugin's own four parameters, and 65668 the first after the MIDI
  // controller ids, which end at 65667. The others belong to no parameter that can be set here.
  for (Steinberg::Vst::ParamID id : {4u, 65536u, 65537u, 65668u, 0xFFFFFFFFu}) {
    EXPECT_EQ(plugin->setParamNormalized(id, 0.5), kResultFalse) << id;
  }
  EXPECT_EQ(plugin->setParamNormalized(65545, 0.5), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->getParamNormalized(65545), 0.5);
  EXPECT_DOUBLE_EQ(plugin->getParamNormalized(4), 0.0);
  // Values that come from the host must not be reported back to it, or each automation move would
  // return as an edit.
  EXPECT_TRUE(handler.calls.empty());
}

TEST(PluginVST3Views, EachEditorRequestGetsANewViewAndOnlyTheLastStaysLinked) {
  IPtr<Vst3TestPlugin> plugin = MakeTestPlugin();
  EXPECT_EQ(plugin->createView("other"), nullptr);
  EXPECT_EQ(plugin->createView(nullptr), nullptr);
  // Each view is returned with a reference that the caller owns, so both are released by hand
  // below.
  Steinberg::IPlugView* first = plugin->createView("editor");
  Steinberg::IPlugView* second = plugin->createView("editor");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(static_cast<Steinberg::IPlugView*>(plugin->currentView), second);
  // The plugin is linked to the second view by now, so the end of the first must leave that link
  // alone. Releasing the second must clear it, or the plugin would keep a dangling pointer.
  first->release();
  EXPECT_EQ(static_cast<Steinberg::IPlugView*>(plugin->currentView), second);
  second->release();
  EXPECT_EQ(plugin->currentView, nullptr);

  plugkit::PluginConfig config = Vst3TestPlugin::Config(plugkit::PluginKind::Instrument, "0-2", true, false);
  config.hasEditor = false;
  IPtr<Vst3TestPlugin> headless = Steinberg::owned(new Vst3TestPlugin(config));
  EXPECT_EQ(headless->createView("editor"), nullptr);
}

}  // namespace
