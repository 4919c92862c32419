/*
 * Checks the plug-in's configuration record, then what a freshly built instance makes of it:
 * framework fields, engine state, web view setup and parameter table. The record is read on its
 * own; the other tests share a fixture that constructs the plug-in around a recording web view
 * host, which keeps the page addresses it was sent to. Construction alone leaves the engines at
 * their own defaults, and the table's defaults reach them when AnnounceAllParams runs. Expected
 * values are spelled out as literals, so a change in the plug-in fails here until it is repeated.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/iparam.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_config.h"
#include "synth/orrinvale_params.h"
#include "tests/webview/recording_web_view_host.h"
#include "webview/own_module_folder.h"

namespace {

using plugkit::IParam;
using plugkit::ParamKind;

TEST(OrrinvaleConfigTest, OnlyTheMidiInputFlagDiffersBetweenDeliverables) {
  for (const bool receivesMidi : {false, true}) {
    SCOPED_TRACE(receivesMidi);
    const plugkit::PluginConfig config = OrrinvaleConfig(receivesMidi);
    EXPECT_EQ(config.receivesMidi, receivesMidi);
    EXPECT_EQ(config.paramCount, 55);
    EXPECT_EQ(config.presetCount, 1);
    EXPECT_STREQ(config.ioLayoutSpec, "0-2");
    EXPECT_STREQ(config.displayName, "Orrinvale");
    EXPECT_STREQ(config.productTitle, "Orrinvale");
    EXPECT_STREQ(config.makerName, "BRACKENFELL");
    EXPECT_EQ(config.versionCode, 0x10008);
    EXPECT_EQ(config.pluginId, 0x57767274);  // 'Wvrt'
    EXPECT_EQ(config.makerId, 0x4B4C5051);   // 'KLPQ'
    EXPECT_EQ(config.latencyFrames, 0);
    EXPECT_FALSE(config.sendsMidi);
    EXPECT_FALSE(config.usesMpe);
    EXPECT_TRUE(config.stateChunkFlag);
    EXPECT_EQ(config.pluginKind, plugkit::PluginKind::Instrument);
    EXPECT_TRUE(config.hasEditor);
    EXPECT_EQ(config.editorWidth, 1328);
    EXPECT_EQ(config.editorHeight, 747);
    // The limits are a third and three times the default size: 1328 / 3 cut to 442 and 747 / 3 =
    // 249, 1328 x 3 = 3984 and 747 x 3 = 2241.
    EXPECT_EQ(config.editorMinWidth, 442);
    EXPECT_EQ(config.editorMaxWidth, 3984);
    EXPECT_EQ(config.editorMinHeight, 249);
    EXPECT_EQ(config.editorMaxHeight, 2241);
    EXPECT_TRUE(config.hostCanResize);
    EXPECT_STREQ(config.bundleIdent, "");
    EXPECT_STREQ(config.groupIdent, "");
  }
}

class OrrinvaleConstructionTest : public ::testing::Test {
 protected:
  static plugkit::InstanceContext WithHosts(testsupport::RecordingHostFactory& hosts) {
    plugkit::InstanceContext context;
    context.webViewHostFactory = hosts.Factory();
    return context;
  }

  // Must stay declared before plugin: members are initialized in this order and WithHosts needs a
  // finished factory. Destruction runs the other way, so the plug-in goes first.
  testsupport::RecordingHostFactory hosts;
  Orrinvale plugin{WithHosts(hosts)};
};

TEST_F(OrrinvaleConstructionTest, HandsItsConfigurationToTheFramework) {
  EXPECT_EQ(plugin.ParamCount(), 55);
  EXPECT_EQ(plugin.displayName, "Orrinvale");
  EXPECT_EQ(plugin.makerName, "BRACKENFELL");
  EXPECT_EQ(plugin.pluginId, 0x57767274);
  EXPECT_EQ(plugin.versionCode, 0x10008);
  // These counts match the configuration's layout text "0-2": no inputs, two outputs.
  EXPECT_EQ(plugin.InputSlotCount(), 0);
  EXPECT_EQ(plugin.OutputSlotCount(), 2);
  EXPECT_EQ(plugin.pluginKind, plugkit::PluginKind::Instrument);
  EXPECT_FALSE(plugin.receivesMidi);
  EXPECT_TRUE(plugin.hasEditor);
}

TEST_F(OrrinvaleConstructionTest, EnginesHoldTheirOwnDefaultsUntilTheParametersAreAnnounced) {
  EXPECT_EQ(plugin.chordEngine.rootHz, 220.0);
  EXPECT_EQ(plugin.chordEngine.volume, 1.0);
  EXPECT_EQ(plugin.chordEngine.sampleRate, 44100.0);
  // Addresses are compared because the grain engine points at the plug-in's own slots instead of
  // holding a copy.
  EXPECT_EQ(plugin.grainEngine.samples, &plugin.sampleSlots);
  EXPECT_EQ(plugin.grainEngine.rngState, 0x51EED3u);
  EXPECT_EQ(plugin.masterGain, 1.0);
  EXPECT_FALSE(plugin.mute);
  EXPECT_EQ(plugin.scopeRings.writeIndex.load(), 0);
  EXPECT_EQ(plugin.pendingDialog, kDialogNone);
  EXPECT_FALSE(plugin.pageLoaded);
  EXPECT_FALSE(plugin.pageResyncPending);

  // Pushes the current parameter values, still the table's defaults, into the engines: the root
  // drops from 220 to 110 Hz and the volume from 1 to 0.
  plugin.AnnounceAllParams(plugkit::ChangeOrigin::Reset);
  EXPECT_EQ(plugin.chordEngine.rootHz, 110.0);
  EXPECT_EQ(plugin.chordEngine.volume, 0.0);
  EXPECT_EQ(plugin.grainEngine.volume, 0.0);
  EXPECT_NEAR(plugin.chordEngine.lfoRate, 0.0647, 5e-5);  // "Movement" 30 %
  EXPECT_EQ(plugin.grainEngine.pitchHz, 440.0);
  EXPECT_EQ(plugin.grainEngine.doublingTimeMs, 20.0);
}

TEST_F(OrrinvaleConstructionTest, SetsTheWebViewUp) {
  EXPECT_TRUE(plugin.allowDevTools);
  EXPECT_EQ(plugin.maxScriptLength, 262144);
  // The host exists right after construction, before an editor is attached. ASSERT ends the test
  // here on null, since hosts.last is dereferenced below.
  ASSERT_NE(hosts.last, nullptr);

  // Each ready view has to load the page again, so two calls must leave two navigations.
  plugin.HandleViewReady();
  plugin.HandleViewReady();

  std::string folder;
  ASSERT_TRUE(plugkit::GetOwnModuleFolder(folder));
  const std::string page = "file:" + folder + "/Resources/web/index.html";
  EXPECT_EQ(hosts.last->navigations, (std::vector<std::string>{page, page}));
}

// One row of the parameter table as the framework holds it.
struct ParamRow {
  int index;
  const char* name;
  ParamKind kind;
  double defaultValue, minValue, maxValue, step;
  const char* label;
  bool exponential;
  // In the rows below, 12 goes with the "Hz" label and 21 with everything else, "ms" and "%"
  // included.
  int unitCode;
};

TEST_F(OrrinvaleConstructionTest, DefinesTheParameterTable) {
  const ParamRow rows[] = {
      {0, "Volume", ParamKind::Double, 0, 0, 100, 0.01, "%", false, 21},
      {1, "Root", ParamKind::Double, 110, 20, 2000, 0.1, "Hz", true, 12},
      {2, "Chord", ParamKind::Enum, 0, 0, 4, 1, "", false, 21},
      {5, "Filter Cutoff", ParamKind::Double, 2000, 20, 20000, 0.1, "Hz", true, 12},
      {7, "Inversion", ParamKind::Enum, 0, 0, 3, 1, "", false, 21},
      {9, "Ch2 Density", ParamKind::Double, 8, 0.2, 120, 0.1, "Hz", true, 12},
      {10, "Ch2 Duration", ParamKind::Double, 120, 5, 800, 0.1, "ms", true, 21},
      {11, "Ch2 Pitch", ParamKind::Double, 0, -100, 100, 0.01, "%", false, 21},
      {18, "Ch2 Dbl Time", ParamKind::Double, 20, 10, 150, 0.1, "ms", true, 21},
      {19, "Ch2 Dbl Feedback", ParamKind::Double, 0, 0, 95, 0.01, "%", false, 21},
      {20, "Mute", ParamKind::Bool, 0, 0, 1, 1, "", false, 21},
      {21, "Spectrum Show", ParamKind::Bool, 1, 0, 1, 1, "", false, 21},
      {27, "Spectrum Hue Rotate", ParamKind::Bool, 0, 0, 1, 1, "", false, 21},
      {29, "Spectrum Spin", ParamKind::Double, 1, -3, 3, 0.01, "", false, 21},
      {40, "CH1 Flow Undulate", ParamKind::Double, 0, 0, 0.7, 0.005, "", false, 21},
      {52, "Background Fade", ParamKind::Double, 0.46, 0.02, 1, 0.01, "", false, 21},
      {54, "Background Nebula Brightness", ParamKind::Double, 1, 0, 2, 0.01, "", false, 21},
  };
  for (const ParamRow& row : rows) {
    SCOPED_TRACE(row.name);
    const IParam& param = *plugin.GetParam(row.index);
    EXPECT_STREQ(param.name, row.name);
    EXPECT_EQ(param.kind, row.kind);
    EXPECT_EQ(param.defaultValue, row.defaultValue);
    // The current value already equals the default after construction, without any announcement.
    EXPECT_EQ(param.value.load(), row.defaultValue);
    EXPECT_EQ(param.minValue, row.minValue);
    EXPECT_EQ(param.maxValue, row.maxValue);
    EXPECT_EQ(param.step, row.step);
    EXPECT_STREQ(param.label, row.label);
    EXPECT_STREQ(param.group, "");
    // The cast gives null for another shape, and also for no shape at all, so a row marked false
    // fails only if the parameter is exponential.
    EXPECT_EQ(dynamic_cast<const IParam::ShapeExp*>(param.shape.get()) != nullptr, row.exponential);
    EXPECT_EQ(param.unitCode, row.unitCode);
  }
  // The rows above are a selection, so this pass covers every index: no option bit but Quantized
  // may be set, and an empty name would reveal a parameter that was never defined.
  for (int i = 0; i < plugin.ParamCount(); ++i) {
    EXPECT_EQ(plugin.GetParam(i)->options & ~plugkit::Quantized, 0) << i;
    EXPECT_NE(plugin.GetParam(i)->name[0], '\0') << i;
  }
}

// Copies the texts in list order into strings, so that comparisons go by content and not by
// pointer.
std::vector<std::string> ValueLabelsOf(const IParam& param) {
  std::vector<std::string> texts;
  for (const plugkit::ValueLabel& label : param.valueLabels) texts.emplace_back(label.text);
  return texts;
}

TEST_F(OrrinvaleConstructionTest, ChoicesAndTogglesCarryTheirValueLabels) {
  using Texts = std::vector<std::string>;
  // Label counts must fit the ranges in the table: Chord runs from 0 to 4 and has five texts,
  // Inversion from 0 to 3 and has four.
  EXPECT_EQ(ValueLabelsOf(*plugin.GetParam(kParamChord)), (Texts{"Major", "Major7", "Add9", "Add10", "Major7+9"}));
  EXPECT_EQ(ValueLabelsOf(*plugin.GetParam(kParamInversion)), (Texts{"Root", "1st Inv", "2nd Inv", "3rd Inv"}));
  EXPECT_EQ(ValueLabelsOf(*plugin.GetParam(kParamMute)), (Texts{"off", "on"}));
  EXPECT_EQ(ValueLabelsOf(*plugin.GetParam(53)), (Texts{"off", "on"}));
}

}  // namespace
