// The controller's parameters and units: Orrinvale's 55 parameters and 130
// MIDI parameters, and a test plug-in with groups, a bypass and the other
// parameter options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/source/fobject.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/support/leading_number_cases.h"
#include "tests/vst3/vst3_test_support.h"
#include "vst3/midi_controller_titles.h"
#include "vst3/plugin_vst3_bypass_parameter.h"
#include "vst3/plugin_vst3_parameter.h"
#include "vst3/vst3_text.h"

namespace {

using Steinberg::IPtr;
using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::ParamValue;
using Steinberg::Vst::String128;

// Checks what a host reads through the controller: parameter infos, value texts in both
// directions, plain and normalized conversion, and the tree of units. Two fixtures each own one
// plug-in object. The Orrinvale fixture initializes it before a test and terminates it afterwards,
// and its helpers look parameters up by id and turn host text into UTF-8 for comparison. The test
// plug-in's fixture leaves initialize and terminate to each test, because one test runs the pair
// twice. Most expected values are literals, so a changed id, flag, unit or text fails here.
std::string Text(const Steinberg::Vst::TChar* text) { return plugkit::HostTextToUtf8(text); }

class OrrinvaleParameters : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs and calls terminate.
  void SetUp() override { ASSERT_EQ(plugin->initialize(nullptr), Steinberg::kResultOk); }
  void TearDown() override { plugin->terminate(); }

  // Finds the parameter by walking the indices, as a host lists them, instead of asking by tag. An
  // id that is not listed fails the test and yields a zeroed info, so the caller's remaining
  // checks still run.
  ParameterInfo Info(Steinberg::Vst::ParamID id) {
    for (int i = 0; i < plugin->getParameterCount(); ++i) {
      ParameterInfo info{};
      plugin->getParameterInfo(i, info);
      if (info.id == id) return info;
    }
    ADD_FAILURE() << "no parameter " << id;
    return {};
  }
  std::string ToString(Steinberg::Vst::ParamID id, ParamValue normalized) {
    String128 text{};
    EXPECT_EQ(plugin->getParamStringByValue(id, normalized, text), Steinberg::kResultOk);
    return Text(text);
  }
  ParamValue FromString(Steinberg::Vst::ParamID id, const std::string& text) {
    String128 wide{};
    plugkit::Utf8ToString128(text, wide);
    // Normalized values lie in 0..1, so -1 cannot pass for an answer if the call leaves the output
    // untouched.
    ParamValue normalized = -1.0;
    EXPECT_EQ(plugin->getParamValueByString(id, wide, normalized), Steinberg::kResultOk);
    return normalized;
  }

  // owned() takes over the reference the new object starts with instead of adding one. Each test
  // gets a new fixture, so no edit carries over to the next test.
  IPtr<Orrinvale> plugin = Steinberg::owned(new Orrinvale(plugkit::InstanceContext{}));
};

// One expected row. stepCount is 0 for a continuous value, 1 for a switch and one less than the
// number of choices for a list. flags holds the raw ParameterInfo bits: 1 is automatable and 8 is
// a list, so an automatable choice has 9.
struct PublishedCase {
  Steinberg::Vst::ParamID id;
  const char* title;
  const char* units;
  int stepCount;
  int flags;
  int precision;
};

TEST_F(OrrinvaleParameters, PublishesEveryParameterWithItsKindsFields) {
  const PublishedCase cases[] = {
      {0, "Volume", "%", 0, 1, 2},          {1, "Root", "Hz", 0, 1, 1},
      {2, "Chord", "", 4, 9, 0},            {7, "Inversion", "", 3, 9, 0},
      {10, "Ch2 Duration", "ms", 0, 1, 1},  {20, "Mute", "", 1, 1, 0},
      {21, "Spectrum Show", "", 1, 1, 0},   {22, "Spectrum Brightness", "", 0, 1, 2},
      {26, "Spectrum Hue", "", 0, 1, 0},    {54, "Background Nebula Brightness", "", 0, 1, 2},
  };
  for (const PublishedCase& c : cases) {
    const ParameterInfo info = Info(c.id);
    EXPECT_EQ(Text(info.title), c.title) << c.id;
    EXPECT_EQ(Text(info.units), c.units) << c.id;
    EXPECT_EQ(Text(info.shortTitle), "") << c.id;
    EXPECT_EQ(info.stepCount, c.stepCount) << c.id;
    EXPECT_EQ(info.flags, c.flags) << c.id;
    EXPECT_EQ(info.unitId, 0) << c.id;
    EXPECT_EQ(plugin->getParameterObject(c.id)->getPrecision(), c.precision) << c.id;
    // The default is not in the table: it comes from the parameter's own Normalize, and a freshly
    // initialized controller must already stand at it.
    const plugkit::IParam& param = *plugin->GetParam(static_cast<int>(c.id));
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, param.Normalize(param.defaultValue)) << c.id;
    EXPECT_DOUBLE_EQ(plugin->getParamNormalized(c.id), info.defaultNormalizedValue) << c.id;
  }
  // Orrinvale's own parameters plus the MIDI ones leave no room for a bypass parameter in this
  // count.
  EXPECT_EQ(plugin->getParameterCount(), 55 + 130);
}

struct TextCase {
  Steinberg::Vst::ParamID id;
  ParamValue normalized;
  const char* text;
};

TEST_F(OrrinvaleParameters, ValueTextsOfEveryKindAtTheEdgesAndBetween) {
  // Root is exponential from 20 to 2000, so its middle is 20 * (2000 / 20)^0.5 = 200, not 1010.
  // Chord has five choices a quarter apart, so 0.25 is the second one.
  const TextCase cases[] = {
      {0, 0.0, "0.00"},     {0, 0.5, "50.00"},  {0, 1.0, "100.00"},    // number
      {1, 0.0, "20.0"},     {1, 1.0, "2000.0"}, {1, 0.5, "200.0"},     // exponential number
      {2, 0.0, "Major"},    {2, 0.25, "Major7"}, {2, 1.0, "Major7+9"}, // choice
      {7, 1.0, "3rd Inv"},  {20, 0.0, "off"},   {20, 1.0, "on"},       // choice, toggle
      {26, 1.0, "360"},     {11, 0.0, "-100.00"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(ToString(c.id, c.normalized), c.text) << c.id << " " << c.normalized;
}

TEST_F(OrrinvaleParameters, TextsBackToNormalizedValues) {
  // Numbers past the range stop at its ends: "150" gives 1.0 and "-5" gives 0.0. A choice or
  // switch matches by name only, so "Minor", "1" and "yes" all fall back to the first entry at
  // 0.0. Parameter 11 runs from -100 to 100, which puts "50" at (50 + 100) / 200 = 0.75.
  const TextCase cases[] = {
      {0, 0.5, "50"},        {0, 1.0, "150"},     {0, 0.0, "-5"},       {0, 0.0, "loud"},
      {0, 0.255, " 25.5%"},  {1, 0.5, "200"},     {1, 1.0, "1e9"},      {1, 0.0, "-1e999"},
      {2, 0.25, "Major7"},   {2, 0.0, "Minor"},   {2, 0.0, "1"},        {7, 2.0 / 3.0, "2nd Inv"},
      {20, 1.0, "on"},       {20, 0.0, "yes"},    {11, 0.75, "50"},     {26, 0.5, "180"},
  };
  for (const TextCase& c : cases) EXPECT_NEAR(FromString(c.id, c.text), c.normalized, 1e-12) << c.id << " " << c.text;
}

class OrrinvaleTextNumbers : public OrrinvaleParameters,
                             public ::testing::WithParamInterface<testsupport::LeadingNumberCase> {};

// The same reader as CLAP's text_to_value: decimal forms only, never "inf".
TEST_P(OrrinvaleTextNumbers, ReadTheLeadingDecimalNumber) {
  const testsupport::LeadingNumberCase& c = GetParam();
  // The number is clamped to the pitch range first and then mapped to 0..1, so anything from 100
  // upwards expects exactly 1.0.
  const double expected = (std::clamp(c.number, -100.0, 100.0) + 100.0) / 200.0;
  EXPECT_NEAR(FromString(kParamCh2Pitch, c.text), expected, 1e-12) << '"' << c.text << '"';
}

// The case names become part of the test names, so they must be unique and valid as such.
INSTANTIATE_TEST_SUITE_P(Texts, OrrinvaleTextNumbers, ::testing::ValuesIn(testsupport::kLeadingNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrrinvaleParameters, PlainAndNormalizedGoThroughTheShapes) {
  EXPECT_NEAR(plugin->normalizedParamToPlain(1, 0.5), 200.0, 1e-9);
  EXPECT_NEAR(plugin->plainParamToNormalized(1, 2000.0), 1.0, 1e-12);
  // 1 Hz lies below the 20 Hz minimum and is held at the bottom of the range.
  EXPECT_NEAR(plugin->plainParamToNormalized(1, 1.0), 0.0, 1e-12);
  // 0.3 falls between the positions of the second and third choice (0.25 and 0.5), and the plain
  // value is still a whole index.
  EXPECT_DOUBLE_EQ(plugin->normalizedParamToPlain(2, 0.3), 1.0);
}

TEST_F(OrrinvaleParameters, MidiControllerParametersOfChannelOne) {
  // The ids run from 65538 to 65667: 128 controllers, then aftertouch at offset 128 and pitch bend
  // at 129.
  for (std::uint32_t k = 0; k < 130; ++k) {
    const ParameterInfo info = Info(65538 + k);
    const std::string title = k < 128 ? plugkit::kMidiControllerTitles[k] : k == 128 ? "Channel Aftertouch" : "Pitch Bend";
    EXPECT_EQ(Text(info.title), title) << k;
    EXPECT_EQ(Text(info.units), "") << k;
    EXPECT_EQ(info.flags, 0) << k;
    EXPECT_EQ(info.stepCount, 0) << k;
    EXPECT_EQ(info.unitId, 3) << k;
    // Pitch bend rests in the middle of its range, the others at zero.
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, k == 129 ? 0.5 : 0.0) << k;
  }
  // The trailing space is part of the published title.
  EXPECT_EQ(Text(Info(65538 + 66).title), "Sostenuto ");
  ParameterInfo none{};
  // The ids just outside the MIDI range must be unknown; 65536 is the tag an effect uses for its
  // bypass switch.
  EXPECT_NE(plugin->getParameterInfoByTag(65536, none), Steinberg::kResultOk);
  EXPECT_NE(plugin->getParameterInfoByTag(65537, none), Steinberg::kResultOk);
  EXPECT_NE(plugin->getParameterInfoByTag(65668, none), Steinberg::kResultOk);
}

TEST_F(OrrinvaleParameters, UnitsRootMidiAndChannel) {
  ASSERT_EQ(plugin->getUnitCount(), 3);
  // A unit's index is not its id: id 1 is skipped here. A parent of -1 marks the root, and a
  // programListId of -1 means no program list.
  const struct {
    int id;
    int parent;
    const char* name;
  } expected[] = {{0, -1, "Root"}, {2, 0, "MIDI CCs"}, {3, 2, "CH1"}};
  for (int i = 0; i < 3; ++i) {
    Steinberg::Vst::UnitInfo info{};
    ASSERT_EQ(plugin->getUnitInfo(i, info), Steinberg::kResultOk);
    EXPECT_EQ(info.id, expected[i].id);
    EXPECT_EQ(info.parentUnitId, expected[i].parent);
    EXPECT_EQ(Text(info.name), expected[i].name);
    EXPECT_EQ(info.programListId, -1);
  }
  EXPECT_EQ(plugin->getProgramListCount(), 0);
}

class TestPluginParameters : public ::testing::Test {
 protected:
  // Joins id, parent and name into one string, so a mismatch prints the whole tree at once.
  std::string UnitName(int index) {
    Steinberg::Vst::UnitInfo info{};
    EXPECT_EQ(plugin->getUnitInfo(index, info), Steinberg::kResultOk);
    return std::to_string(info.id) + " " + std::to_string(info.parentUnitId) + " " + Text(info.name);
  }
  std::vector<std::string> Units() {
    std::vector<std::string> units;
    for (int i = 0; i < plugin->getUnitCount(); ++i) units.push_back(UnitName(i));
    return units;
  }

  IPtr<testsupport::Vst3TestPlugin> plugin = Steinberg::owned(new testsupport::Vst3TestPlugin(
      testsupport::Vst3TestPlugin::Config(plugkit::PluginKind::Effect, "2-2", true, false)));
};

TEST_F(TestPluginParameters, GroupsBecomeUnitsOnceEachAndAgainAfterTerminate) {
  // The MIDI unit's id is the number of groups plus two: 4 after Amp and Osc, against 2 in
  // Orrinvale, which has no group units.
  const std::vector<std::string> expected = {"0 -1 Root", "1 0 Amp", "2 0 Osc", "4 0 MIDI CCs", "5 4 CH1"};
  // The second round shows that terminate drops the units; any left over would appear twice in the
  // list.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(plugin->initialize(nullptr), Steinberg::kResultOk);
    EXPECT_EQ(Units(), expected) << round;
    ParameterInfo info{};
    ASSERT_EQ(plugin->getParameterInfoByTag(1, info), Steinberg::kResultOk);
    EXPECT_EQ(info.unitId, 1);
    ASSERT_EQ(plugin->getParameterInfoByTag(2, info), Steinberg::kResultOk);
    EXPECT_EQ(info.unitId, 2);
    ASSERT_EQ(plugin->getParameterInfoByTag(65538, info), Steinberg::kResultOk);
    EXPECT_EQ(info.unitId, 5);
    // The bypass switch, the plug-in's own four parameters and the MIDI parameters.
    EXPECT_EQ(plugin->getParameterCount(), 1 + 4 + 130) << round;
    plugin->terminate();
  }
}

TEST_F(TestPluginParameters, AnEffectPublishesItsBypassSwitch) {
  ASSERT_EQ(plugin->initialize(nullptr), Steinberg::kResultOk);
  ParameterInfo info{};
  ASSERT_EQ(plugin->getParameterInfoByTag(65536, info), Steinberg::kResultOk);
  EXPECT_EQ(Text(info.title), "Bypass");
  // 0x10000 marks the bypass parameter, 8 a list and 1 automatable.
  EXPECT_EQ(info.flags, 0x10009);
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_EQ(info.unitId, 0);
  EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.0);
  String128 text{};
  plugin->getParamStringByValue(65536, 0.0, text);
  EXPECT_EQ(Text(text), "off");
  plugin->getParamStringByValue(65536, 1.0, text);
  EXPECT_EQ(Text(text), "on");
  ASSERT_NE(plugin->bypassParameter, nullptr);
  // isA matches the object's own class name only, while isTypeOf also accepts the names of its
  // base classes.
  EXPECT_TRUE(plugin->bypassParameter->isA("PluginVST3BypassParameter"));
  EXPECT_TRUE(plugin->bypassParameter->isTypeOf("StringListParameter"));
  plugin->terminate();
  // The parameter goes away with terminate, so the plug-in must not keep a pointer to it.
  EXPECT_EQ(plugin->bypassParameter, nullptr);
}

TEST_F(TestPluginParameters, InvertedQuantizedAndUnautomatedNumbers) {
  ASSERT_EQ(plugin->initialize(nullptr), Steinberg::kResultOk);
  ParameterInfo info{};
  ASSERT_EQ(plugin->getParameterInfoByTag(3, info), Steinberg::kResultOk);
  // Without the automatable bit no flag is left, and the step count stays 0 even though typed
  // values are quantized.
  EXPECT_EQ(info.flags, 0);
  EXPECT_EQ(info.stepCount, 0);
  // Returns the plain value, so the checks below show the inversion and the rounding directly.
  const auto fromString = [&](const char* text) {
    String128 wide{};
    plugkit::Utf8ToString128(text, wide);
    ParamValue normalized = -1.0;
    plugin->getParamValueByString(3, wide, normalized);
    return plugin->normalizedParamToPlain(3, normalized);
  };
  // The typed number is negated and then moved to the nearest step: 2.3 becomes -2.3 and then
  // -2.5. 99 becomes -99 and stops at the lower limit, -10.
  EXPECT_DOUBLE_EQ(fromString("2.3"), -2.5);
  EXPECT_DOUBLE_EQ(fromString("-7.74"), 7.5);
  EXPECT_DOUBLE_EQ(fromString("99"), -10.0);
  String128 text{};
  // The way back negates again, so plain -2.5 is shown as 2.5.
  plugin->getParamStringByValue(3, plugin->plainParamToNormalized(3, -2.5), text);
  EXPECT_EQ(Text(text), "2.5");
  ASSERT_EQ(plugin->getParameterInfoByTag(2, info), Steinberg::kResultOk);
  EXPECT_EQ(info.flags, 9);
  EXPECT_EQ(info.stepCount, 2);
  plugin->terminate();
}

TEST(PluginVST3Parameter, AnswersToItsClassNames) {
  // Declared before the parameter object that is given its address, so it is destroyed after it.
  plugkit::IParam param;
  param.DefineToggle("Power", true);
  IPtr<plugkit::PluginVST3Parameter> parameter = Steinberg::owned(new plugkit::PluginVST3Parameter(&param, 7, 0));
  EXPECT_TRUE(parameter->isA("PluginVST3Parameter"));
  EXPECT_TRUE(parameter->isTypeOf("Parameter"));
  EXPECT_TRUE(parameter->isTypeOf("FObject"));
  EXPECT_EQ(parameter->getInfo().stepCount, 1);
  EXPECT_DOUBLE_EQ(parameter->getNormalized(), 1.0);
}

}  // namespace
