// PluginCLAP's audio ports, port configurations, note ports, parameters,
// state and input events, over a test plug-in.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "clap/ext/audio-ports.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/missing_ext/audio_ports_config.h"
#include "core/iparam.h"
#include "tests/clap/clap_wrapper_fixture.h"
#include "tests/clap/harness/byte_streams.h"
#include "tests/clap/harness/event_lists.h"

namespace clapharness {
namespace {

// One row per bus to look up. When exists is false, portName, flags, channels and type are never
// compared, so those rows fill them with nulls and zeros.
struct PortCase {
  const char* name;
  const char* layouts;
  bool isInput;
  std::uint32_t index;
  bool exists;
  const char* portName;
  std::uint32_t flags;
  std::uint32_t channels;
  const char* type;
};

class ClapAudioPorts : public ClapWrapperTest, public testing::WithParamInterface<PortCase> {};

// Builds an effect from the row's layout string and asks for one bus by direction and index,
// comparing the answer with the row.
TEST_P(ClapAudioPorts, DescribeTheCurrentLayoutsBuses) {
  const PortCase& c = GetParam();
  MakeInitialized({}, {c.layouts, plugkit::PluginKind::Effect});
  const auto& ports = Ext<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  clap_audio_port_info info{};
  // The 77 is a marker: a lookup that fails must return false and also leave the host's struct as
  // it was.
  info.id = 77;
  ASSERT_EQ(ports.get(P(), c.index, c.isInput, &info), c.exists);
  if (!c.exists) {
    EXPECT_EQ(info.id, 77u);
    return;
  }
  EXPECT_EQ(info.id, c.index);
  EXPECT_STREQ(info.name, c.portName);
  EXPECT_EQ(info.flags, c.flags);
  EXPECT_EQ(info.channel_count, c.channels);
  // The port type is null for a bus that is neither mono nor stereo, as with the six-channel
  // output of 2-2.6. The host then has just the channel count to go by.
  if (c.type == nullptr) {
    EXPECT_EQ(info.port_type, nullptr);
  } else {
    EXPECT_STREQ(info.port_type, c.type);
  }
  EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
}

// In a layout, the dash parts inputs from outputs and dots part the buses of one side. So 2.1-2
// has a stereo and a mono input bus and one stereo output. Flags are 15 at index 0 and 14 at index
// 1, so the lowest bit alone sets the first bus apart. A lone input is called Input, while two are
// called Main and Aux; the second of two outputs carries its zero-based index.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ClapAudioPorts,
    testing::Values(PortCase{"StereoOut", "0-2", false, 0, true, "Output", 15, 2, "stereo"},
                    PortCase{"NoInput", "0-2", true, 0, false, nullptr, 0, 0, nullptr},
                    PortCase{"BeyondTheOutputs", "0-2", false, 1, false, nullptr, 0, 0, nullptr},
                    PortCase{"MainInput", "2.1-2", true, 0, true, "Main", 15, 2, "stereo"},
                    PortCase{"AuxInput", "2.1-2", true, 1, true, "Aux", 14, 1, "mono"},
                    PortCase{"SecondOutput", "2-2.6", false, 1, true, "Output 1", 14, 6, nullptr},
                    PortCase{"MonoIn", "1-1", true, 0, true, "Input", 15, 1, "mono"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default set-up has the single layout 0-2. With no input bus, the configuration must report a
// false has_main_input, zero channels and a null type together, not just a zero count.
TEST_F(ClapWrapperTest, ThisProductsPortsAndSingleConfiguration) {
  MakeInitialized();
  const auto& ports = Ext<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  EXPECT_EQ(ports.count(P(), true), 0u);
  EXPECT_EQ(ports.count(P(), false), 1u);
  const auto& configs = Ext<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  ASSERT_EQ(configs.count(P()), 1u);
  clap_audio_ports_config config{};
  ASSERT_TRUE(configs.get(P(), 0, &config));
  EXPECT_EQ(config.id, 0u);
  EXPECT_STREQ(config.name, "0-2");
  EXPECT_EQ(config.input_port_count, 0u);
  EXPECT_EQ(config.output_port_count, 1u);
  EXPECT_FALSE(config.has_main_input);
  EXPECT_EQ(config.main_input_channel_count, 0u);
  EXPECT_EQ(config.main_input_port_type, nullptr);
  EXPECT_TRUE(config.has_main_output);
  EXPECT_EQ(config.main_output_channel_count, 2u);
  EXPECT_STREQ(config.main_output_port_type, "stereo");
  // Index 1 is one past the only configuration. Both get and select refuse it, and the refused
  // select must leave the current index at 0.
  EXPECT_FALSE(configs.get(P(), 1, &config));
  EXPECT_FALSE(configs.select(P(), 1));
  EXPECT_EQ(plugin_->ioConfigIdx, 0);
}

// A space separates whole configurations, so this plug-in offers two. The test follows one select
// from the configuration list through to the counts and channels that the audio ports extension
// reports.
TEST_F(ClapWrapperTest, SelectingAConfigurationChangesTheReportedPorts) {
  MakeInitialized({}, {"2-2.2 1-1", plugkit::PluginKind::Effect});
  const auto& configs = Ext<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  clap_audio_ports_config config{};
  ASSERT_TRUE(configs.get(P(), 0, &config));
  EXPECT_STREQ(config.name, "2-2.2");
  EXPECT_EQ(config.output_port_count, 2u);
  EXPECT_STREQ(config.main_input_port_type, "stereo");
  // The same struct is filled a second time, so get has to overwrite what configuration 0 left in
  // it.
  ASSERT_TRUE(configs.get(P(), 1, &config));
  EXPECT_STREQ(config.name, "1-1");
  EXPECT_STREQ(config.main_output_port_type, "mono");
  const auto& ports = Ext<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  // Reading a configuration does not select it: the ports still follow 2-2.2 with its two outputs
  // until select is called.
  EXPECT_EQ(ports.count(P(), false), 2u);
  ASSERT_TRUE(configs.select(P(), 1));
  EXPECT_EQ(ports.count(P(), false), 1u);
  clap_audio_port_info info{};
  ASSERT_TRUE(ports.get(P(), 0, false, &info));
  EXPECT_EQ(info.channel_count, 1u);
  // Once active, the layout is fixed. The select below must return false, keep index 1 and log a
  // complaint about the host.
  ASSERT_TRUE(host_->Activate(48000.0, 1, 64));
  EXPECT_FALSE(configs.select(P(), 0));
  EXPECT_EQ(plugin_->ioConfigIdx, 1);
  // The comparison covers the whole log, so the select made while inactive must not have written
  // any entry.
  EXPECT_EQ(host_->Logs(),
            std::vector<std::string>{"5 host called clap_plugin_audio_ports_config.select while active"});
}

struct NotePortCase {
  const char* name;
  bool receivesMidi;
  bool sendsMidi;
  std::uint32_t inputs;
  std::uint32_t outputs;
};

class ClapNotePorts : public ClapWrapperTest, public testing::WithParamInterface<NotePortCase> {};

// Each MIDI direction the plug-in declares gives exactly one note port, at index 0. Index 1 must
// fail in both directions, whatever the flags.
TEST_P(ClapNotePorts, OnePortPerMidiDirectionSpeakingMidi) {
  const NotePortCase& c = GetParam();
  MakeInitialized({}, {"0-2", plugkit::PluginKind::Instrument, c.receivesMidi, c.sendsMidi});
  const auto& notes = Ext<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
  EXPECT_EQ(notes.count(P(), true), c.inputs);
  EXPECT_EQ(notes.count(P(), false), c.outputs);
  for (bool isInput : {true, false}) {
    clap_note_port_info info{};
    const bool exists = (isInput ? c.inputs : c.outputs) == 1;
    ASSERT_EQ(notes.get(P(), 0, isInput, &info), exists);
    EXPECT_FALSE(notes.get(P(), 1, isInput, &info));
    // A direction without a port has nothing more to compare, since its struct was never filled
    // in.
    if (!exists) continue;
    EXPECT_EQ(info.id, 0u);
    EXPECT_EQ(info.supported_dialects, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(info.preferred_dialect, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_STREQ(info.name, isInput ? "MIDI Input" : "MIDI Output");
  }
}

INSTANTIATE_TEST_SUITE_P(Midi, ClapNotePorts,
                         testing::Values(NotePortCase{"In", true, false, 1, 0}, NotePortCase{"Out", false, true, 0, 1},
                                         NotePortCase{"Both", true, true, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Continuous parameters are shown to the host as 0 to 1, while stepped ones keep their plain
// values. Mode therefore has the range 0 to 2 and default 1, and Gain, whose plain range is 0 to
// 2, reports its plain default 0.5 as 0.25.
TEST_F(ClapWrapperTest, ParameterInfoPerKind) {
  MakeInitialized();
  const auto& params = Ext<clap_plugin_params>(CLAP_EXT_PARAMS);
  ASSERT_EQ(params.count(P()), static_cast<std::uint32_t>(TestClapPlugin::kParamCount));
  struct Expected {
    std::uint32_t flags;
    double min, max, defaultValue;
    const char* name;
    const char* module;
  };
  // The rows are in parameter index order, because the loop below uses one counter for both. Mode
  // and Power, the stepped ones, have flags one higher than the continuous 32800, and Fixed lacks
  // the 32 that the others share.
  const Expected expected[] = {{32800, 0, 1, 0.25, "Gain", "Main"}, {32801, 0, 2, 1, "Mode", ""},
                               {32801, 0, 1, 1, "Power", ""},       {32800, 0, 1, 0, "Depth", ""},
                               {32800, 0, 1, 0.5, "Level", ""},     {32768, 0, 1, 0.25, "Fixed", ""}};
  for (std::uint32_t i = 0; i < params.count(P()); ++i) {
    clap_param_info info{};
    ASSERT_TRUE(params.get_info(P(), i, &info));
    // Ids equal indices here, which is what lets the other tests pass the enum constants straight
    // in as CLAP ids.
    EXPECT_EQ(info.id, i);
    EXPECT_EQ(info.flags, expected[i].flags) << i;
    EXPECT_EQ(info.cookie, nullptr);
    EXPECT_DOUBLE_EQ(info.min_value, expected[i].min) << i;
    EXPECT_DOUBLE_EQ(info.max_value, expected[i].max) << i;
    EXPECT_DOUBLE_EQ(info.default_value, expected[i].defaultValue) << i;
    EXPECT_STREQ(info.name, expected[i].name);
    EXPECT_STREQ(info.module, expected[i].module);
  }
  clap_param_info info{};
  EXPECT_FALSE(params.get_info(P(), TestClapPlugin::kParamCount, &info));
  EXPECT_FALSE(params.get_info(P(), 0, nullptr));
  // Minus one lies outside both ranges read here, so a call that returns true without writing the
  // value would show up.
  double value = -1;
  EXPECT_TRUE(params.get_value(P(), TestClapPlugin::kGain, &value));
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_TRUE(params.get_value(P(), TestClapPlugin::kMode, &value));
  EXPECT_EQ(value, 1.0);
  EXPECT_FALSE(params.get_value(P(), TestClapPlugin::kParamCount, &value));
  // CLAP_INVALID_ID is the largest 32-bit unsigned value and turns into -1 in a signed int, so a
  // range check made after such a conversion needs a lower bound as well as an upper one.
  EXPECT_FALSE(params.get_value(P(), CLAP_INVALID_ID, &value));
}

// currentValue is a plain value stored in the parameter beforehand, while value is what the host
// asks to have formatted. They differ on purpose in several rows.
struct TextCase {
  const char* name;
  int paramIdx;
  double currentValue;
  double value;  // in the host's value space
  const char* text;
};

class ClapValueToText : public ClapWrapperTest, public testing::WithParamInterface<TextCase> {};

// The number or label comes from the value passed in, but whether the unit is added depends on the
// parameter's current value. That is why the current value is stored before the call.
TEST_P(ClapValueToText, FormatsWithTheUnitUnlessTheValueHasALabel) {
  const TextCase& c = GetParam();
  MakeInitialized();
  plugin_->GetParam(c.paramIdx)->Store(c.currentValue);
  const auto& params = Ext<clap_plugin_params>(CLAP_EXT_PARAMS);
  char text[64] = "untouched";
  ASSERT_TRUE(params.value_to_text(P(), c.paramIdx, c.value, text, sizeof text));
  EXPECT_STREQ(text, c.text);
  // The capacity must hold the text and its terminating null. For "1.00 Hz", seven characters
  // long, a size of 7 fails and leaves the buffer untouched, and a size of 8 succeeds.
  const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(c.text));
  char exact[64] = "untouched";
  EXPECT_FALSE(params.value_to_text(P(), c.paramIdx, c.value, exact, length));
  EXPECT_STREQ(exact, "untouched");
  EXPECT_TRUE(params.value_to_text(P(), c.paramIdx, c.value, exact, length + 1));
}

// The three Level rows show the unit rule. With 5 stored, 0.3 formats as "3 dB"; with 0 stored,
// which has the label Off, the same 0.3 formats as a bare "3". The Enum and Bool rows store a
// value other than the one asked for, so their labels must come from the argument.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClapValueToText,
    testing::Values(TextCase{"DoubleWithUnit", TestClapPlugin::kGain, 0.5, 0.5, "1.00 Hz"},
                    TextCase{"Enum", TestClapPlugin::kMode, 1, 2, "Bright"},
                    TextCase{"Bool", TestClapPlugin::kPower, 1, 0, "off"},
                    TextCase{"ValueLabelOnCurrentValue", TestClapPlugin::kLevel, 0, 0, "Off"},
                    TextCase{"UnitWhenCurrentHasNoLabel", TestClapPlugin::kLevel, 5, 0.3, "3 dB"},
                    TextCase{"NoUnitWhileCurrentHasALabel", TestClapPlugin::kLevel, 0, 0.3, "3"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
  const char* name;
  int paramIdx;
  const char* text;
  double value;  // in the host's value space
};

class ClapTextToValue : public ClapWrapperTest, public testing::WithParamInterface<ParseCase> {};

// The call returns true even for text it can't read; the result then falls to 0.0 in these rows
// instead of being reported as a failure.
TEST_P(ClapTextToValue, ReadsLabelsThenNumbers) {
  const ParseCase& c = GetParam();
  MakeInitialized();
  // No row expects -99, so a call that succeeds without writing is caught.
  double value = -99;
  ASSERT_TRUE(Ext<clap_plugin_params>(CLAP_EXT_PARAMS).text_to_value(P(), c.paramIdx, c.text, &value));
  EXPECT_NEAR(value, c.value, 1e-12);
}

// Gain spans 0 to 2, so "1.5 Hz" gives 0.75 and "9" is clamped to 1.0. "inf" and "1e999" count as
// unreadable and give 0.0, not the top of the range. Labels match by exact case, and for Mode
// labels are the only thing read, so "2" gives 0.0. Depth shows its value negated, so "-3" gives
// 0.3. Level moves in whole steps from 0 to 10, so 6.6 becomes 7, which is 0.7.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClapTextToValue,
    testing::Values(ParseCase{"Number", TestClapPlugin::kGain, "1.5 Hz", 0.75},
                    ParseCase{"ClampedHigh", TestClapPlugin::kGain, "9", 1.0},
                    ParseCase{"NotANumber", TestClapPlugin::kGain, "loud", 0.0},
                    ParseCase{"NoInfinity", TestClapPlugin::kGain, "inf", 0.0},
                    ParseCase{"OutOfRangeExponent", TestClapPlugin::kGain, "1e999", 0.0},
                    ParseCase{"EnumLabel", TestClapPlugin::kMode, "Warm", 1.0},
                    ParseCase{"EnumOtherCase", TestClapPlugin::kMode, "warm", 0.0},
                    ParseCase{"EnumNumberIsNotRead", TestClapPlugin::kMode, "2", 0.0},
                    ParseCase{"BoolLabel", TestClapPlugin::kPower, "on", 1.0},
                    ParseCase{"InvertedDisplay", TestClapPlugin::kDepth, "-3", 0.3},
                    ParseCase{"DoubleLabelIsNormalized", TestClapPlugin::kLevel, "Off", 0.0},
                    ParseCase{"LabelOtherCaseIsANumber", TestClapPlugin::kLevel, "off", 0.0},
                    ParseCase{"Quantized", TestClapPlugin::kLevel, "6.6 dB", 0.7}),
    [](const auto& info) { return std::string(info.param.name); });

// Both conversions must reject an id outside the parameter list, and also a null text or a null
// buffer when the id itself is valid.
TEST_F(ClapWrapperTest, UnknownParameterIdsAnswerFalse) {
  MakeInitialized();
  const auto& params = Ext<clap_plugin_params>(CLAP_EXT_PARAMS);
  char text[32];
  double value = 0;
  EXPECT_FALSE(params.value_to_text(P(), 99, 0.5, text, sizeof text));
  EXPECT_FALSE(params.text_to_value(P(), 99, "1", &value));
  EXPECT_FALSE(params.text_to_value(P(), 0, nullptr, &value));
  EXPECT_FALSE(params.value_to_text(P(), 0, 0.5, nullptr, 32));
}

// Saves the state through a stream that takes at most bytesPerWrite bytes per call; the default
// amounts to no limit. The check is an EXPECT because GoogleTest's ASSERT macros can't be used in
// a function that returns a value.
std::vector<std::uint8_t> Saved(StrictHost& host, std::uint64_t bytesPerWrite = UINT64_MAX) {
  ByteOutStream out(bytesPerWrite);
  const auto* state = host.PluginExtension<clap_plugin_state>(CLAP_EXT_STATE);
  EXPECT_TRUE(state->save(host.Plugin(), out.Stream()));
  return out.bytes;
}

// Takes the plain values in index order, so two snapshots can be compared exactly with ==.
std::vector<double> Values(const TestClapPlugin& plugin) {
  std::vector<double> values;
  for (int i = 0; i < plugin.ParamCount(); ++i) values.push_back(plugin.GetParam(i)->value.load());
  return values;
}

// A CLAP stream may move fewer bytes than asked for, so save and load have to loop until all is
// done. The state is eight bytes per parameter with nothing around them, 48 bytes for six
// parameters.
TEST_F(ClapWrapperTest, StateMovesThroughShortReadsAndWrites) {
  MakeInitialized();
  plugin_->GetParam(TestClapPlugin::kGain)->Store(1.7);
  plugin_->GetParam(TestClapPlugin::kMode)->Store(2);
  const std::vector<std::uint8_t> whole = Saved(*host_);
  ASSERT_EQ(whole.size(), 8u * TestClapPlugin::kParamCount);
  // Caps of 3 and 1 cut every eight-byte value into several writes, and the joined bytes must
  // still equal those of the uncapped save.
  EXPECT_EQ(Saved(*host_, 3), whole);
  EXPECT_EQ(Saved(*host_, 1), whole);
  const std::vector<double> expected = Values(*plugin_);

  // Each pass loads into a fresh plug-in holding its defaults, so Gain at 1.7 and Mode at 2 can
  // only have come from the stream. A read size of 3 does not divide 8, so some reads straddle two
  // values; 256 exceeds the whole state.
  for (std::uint64_t perRead : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{256}, UINT64_MAX}) {
    StrictHost other;
    plugkit::InstanceContext context;
    TestClapPlugin* second = nullptr;
    // The host pointer is first available inside this callback, so the context is completed here
    // before the plug-in is constructed from it.
    other.CreateWith([&](const clap_host* clapHost) {
      context.clapHost = clapHost;
      second = new TestClapPlugin(context, {});
      return second->ClapPlugin();
    });
    ASSERT_TRUE(other.Init());
    ByteInStream in(whole, perRead);
    ASSERT_TRUE(other.PluginExtension<clap_plugin_state>(CLAP_EXT_STATE)->load(other.Plugin(), in.Stream()));
    EXPECT_EQ(Values(*second), expected) << perRead;
    EXPECT_EQ(other.Violations(), std::vector<std::string>{});
  }
}

// failAfter is the number of bytes the stream gives before it reports an error, and UINT64_MAX
// means it never does.
struct BadStateCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint64_t failAfter;
};

class ClapBadState : public ClapWrapperTest, public testing::WithParamInterface<BadStateCase> {};

TEST_P(ClapBadState, LoadFailsAndChangesNothing) {
  MakeInitialized();
  // Moves Gain off its default of 0.5, so a failed load that reset the parameters would be
  // noticed.
  plugin_->GetParam(TestClapPlugin::kGain)->Store(1.2);
  std::vector<std::uint8_t> bytes = GetParam().bytes;
  // An empty byte list with a failure point stands for a real saved state, filled in here because
  // it needs a live plug-in. The Empty row has no failure point and so keeps its zero-length
  // stream.
  if (bytes.empty() && GetParam().failAfter != UINT64_MAX) bytes = Saved(*host_);
  const std::vector<double> before = Values(*plugin_);
  // Reads come in pieces of at most seven bytes. With a limit of 20, two complete values and half
  // of the third have arrived when the stream breaks.
  ByteInStream in(bytes, 7, GetParam().failAfter);
  EXPECT_FALSE(Ext<clap_plugin_state>(CLAP_EXT_STATE).load(P(), in.Stream()));
  EXPECT_EQ(Values(*plugin_), before);
}

INSTANTIATE_TEST_SUITE_P(Streams, ClapBadState,
                         testing::Values(BadStateCase{"FailsMidway", {}, 20}, BadStateCase{"FailsAtOnce", {}, 0},
                                         BadStateCase{"Empty", {}, UINT64_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClapWrapperTest, SaveFailsOnAStreamThatStopsTakingBytes) {
  MakeInitialized();
  // A limit of 0 fails the first write; a limit of 5 lets one four-byte piece through and fails
  // after that, so an error part-way must also reach the caller.
  for (std::uint64_t failAfter : {std::uint64_t{0}, std::uint64_t{5}}) {
    ByteOutStream out(4, failAfter);
    EXPECT_FALSE(Ext<clap_plugin_state>(CLAP_EXT_STATE).save(P(), out.Stream()));
  }
  // A write that returns 0 is neither an error code nor progress. Save has to give up on it, as
  // retrying would loop forever.
  clap_ostream stuck{nullptr, [](const clap_ostream*, const void*, std::uint64_t) -> std::int64_t { return 0; }};
  EXPECT_FALSE(Ext<clap_plugin_state>(CLAP_EXT_STATE).save(P(), &stuck));
  EXPECT_FALSE(Ext<clap_plugin_state>(CLAP_EXT_STATE).save(P(), nullptr));
}

// Flush carries parameter events when no audio is processed. Gain's 0.25 is a fraction of its 0 to
// 2 range and is stored as 0.5, whereas Mode's 2.0 is already plain and is stored unchanged.
TEST_F(ClapWrapperTest, FlushWhileInactiveAppliesParameterValuesInTheHostsSpace) {
  MakeInitialized({}, {"0-2", plugkit::PluginKind::Instrument, true, false});
  // Drops whatever set-up recorded, so that the count below covers the two flushed events alone.
  plugin_->changes.clear();
  InputEvents in;
  in.Add(ParamValue(TestClapPlugin::kGain, 0.25, 7));
  in.Add(ParamValue(TestClapPlugin::kMode, 2.0, 9));
  OutputEvents out;
  host_->Flush(in.List(), out.List());
  EXPECT_DOUBLE_EQ(plugin_->GetParam(TestClapPlugin::kGain)->value.load(), 0.5);
  EXPECT_EQ(plugin_->GetParam(TestClapPlugin::kMode)->value.load(), 2.0);
  ASSERT_EQ(plugin_->changes.size(), 2u);
  EXPECT_EQ(plugin_->changes[0].origin, plugkit::ChangeOrigin::Host);
  // The event's time, 7, arrives as the sample offset of the change.
  EXPECT_EQ(plugin_->changes[0].sampleOffset, 7);
  plugkit::ParamChange queued;
  ASSERT_TRUE(plugin_->paramRingToView.Pop(queued));
  EXPECT_DOUBLE_EQ(queued.value, 0.5);  // the ring carries plain values
  // Changes that came from the host are not sent back to it.
  EXPECT_EQ(out.Count(), 0u);
}

// Bad input changes nothing and crashes nothing.
TEST_F(ClapWrapperTest, UnusableInputEventsAreSkipped) {
  // The plug-in takes MIDI input, so the note and SysEx events below are dropped for their content
  // and not for want of a port.
  MakeInitialized({}, {"0-2", plugkit::PluginKind::Instrument, true, false});
  const std::vector<double> before = Values(*plugin_);
  plugin_->changes.clear();
  InputEvents in;
  in.Add(ParamValue(TestClapPlugin::kParamCount, 0.5));
  in.Add(ParamValue(CLAP_INVALID_ID, 0.5));
  in.Add(ParamValue(TestClapPlugin::kGain, std::nan("")));
  in.Add(ParamValue(TestClapPlugin::kGain, INFINITY));
  // An event type has meaning only within its event space, so a param value from another space
  // must not be read as a core one.
  auto foreign = ParamValue(TestClapPlugin::kGain, 0.9);
  foreign.header.space_id = 5;
  in.Add(foreign);
  // The declared size covers just the header, which puts the value field outside the event, so it
  // must not be used.
  auto truncated = ParamValue(TestClapPlugin::kGain, 0.9);
  truncated.header.size = sizeof(clap_event_header);
  in.Add(truncated);
  auto unknown = Header<clap_event_param_value>(200);
  in.Add(unknown);
  // In CLAP a key of -1 is a wildcard for any key. A note-on needs a definite key, and -1 has no
  // MIDI note number.
  auto wildcardKey = Header<clap_event_note>(CLAP_EVENT_NOTE_ON);
  wildcardKey.key = -1;
  in.Add(wildcardKey);
  auto hugeSysex = Header<clap_event_midi_sysex>(CLAP_EVENT_MIDI_SYSEX);
  // The event holds only a pointer to these bytes, so they must outlive the flush. A message of
  // this length is dropped whole, not cut short.
  static const std::uint8_t kBytes[600] = {0xF0};
  hugeSysex.buffer = kBytes;
  hugeSysex.size = sizeof kBytes;
  in.Add(hugeSysex);
  // A size without a buffer: the pointer has to be checked before the length is relied on.
  auto nullSysex = Header<clap_event_midi_sysex>(CLAP_EVENT_MIDI_SYSEX);
  nullSysex.size = 4;
  in.Add(nullSysex);
  OutputEvents out;
  host_->Flush(in.List(), out.List());
  // A null input list is accepted and simply means no events.
  host_->Flush(nullptr, out.List());
  EXPECT_EQ(Values(*plugin_), before);
  EXPECT_TRUE(plugin_->changes.empty());
  EXPECT_TRUE(plugin_->midiIn.empty());
  EXPECT_TRUE(plugin_->sysexSizesIn.empty());
  EXPECT_EQ(plugin_->midiRingToView.Count(), 0);
}

// CLAP notes are turned into MIDI bytes, while raw MIDI keeps its bytes. Events at different
// offsets go through one flush and must come out in the order they went in.
TEST_F(ClapWrapperTest, NotesMidiAndSysExReachThePluginAndTheView) {
  MakeInitialized({}, {"0-2", plugkit::PluginKind::Instrument, true, false});
  InputEvents in;
  // Velocities are clamped to 0 to 1 and scaled by 127 with rounding: 0.5 gives 63.5 and so 64,
  // 2.0 gives 127 and -1.0 gives 0. The results can only be checked after the flush, against the
  // velocities array, which must keep this same order.
  for (auto [velocity, expected] : {std::pair{0.5, 64}, {1.0, 127}, {0.0, 0}, {2.0, 127}, {-1.0, 0}}) {
    auto note = Header<clap_event_note>(CLAP_EVENT_NOTE_ON, 3);
    // Only the low four bits of the channel fit into a status byte: 17 becomes 1, which makes the
    // expected status 0x91.
    note.channel = 17;
    note.key = 60;
    note.velocity = velocity;
    in.Add(note);
    (void)expected;
  }
  auto off = Header<clap_event_note>(CLAP_EVENT_NOTE_OFF, 4);
  off.channel = 2;
  off.key = 61;
  off.velocity = 0.8;
  in.Add(off);
  auto midi = Header<clap_event_midi>(CLAP_EVENT_MIDI, 5);
  midi.data[0] = 0xB3;
  midi.data[1] = 7;
  midi.data[2] = 100;
  in.Add(midi);
  auto sysex = Header<clap_event_midi_sysex>(CLAP_EVENT_MIDI_SYSEX, 6);
  static const std::uint8_t kBytes[] = {0xF0, 0x7E, 0x01, 0xF7};
  sysex.buffer = kBytes;
  sysex.size = sizeof kBytes;
  in.Add(sysex);
  OutputEvents out;
  host_->Flush(in.List(), out.List());
  // Five note-ons, one note-off and one controller message make seven. SysEx is counted
  // separately, in sysexSizesIn.
  ASSERT_EQ(plugin_->midiIn.size(), 7u);
  const int velocities[] = {64, 127, 0, 127, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(plugin_->midiIn[i].status, 0x91);
    EXPECT_EQ(plugin_->midiIn[i].data1, 60);
    EXPECT_EQ(plugin_->midiIn[i].data2, velocities[i]) << i;
    EXPECT_EQ(plugin_->midiIn[i].sampleOffset, 3);
  }
  EXPECT_EQ(plugin_->midiIn[5].status, 0x82);
  // The release velocity of 0.8 is not passed on; a note-off arrives with 0.
  EXPECT_EQ(plugin_->midiIn[5].data2, 0);
  EXPECT_EQ(plugin_->midiIn[6].status, 0xB3);
  EXPECT_EQ(plugin_->midiIn[6].data2, 100);
  EXPECT_EQ(plugin_->sysexSizesIn, std::vector<int>{4});
  EXPECT_EQ(plugin_->sysexRingToView.Count(), 1);
  // The ring to the view is small; a full ring drops, nothing more.
  EXPECT_EQ(plugin_->midiRingToView.Count(), 7);
  // No MIDI output port: nothing echoes back to the host.
  EXPECT_EQ(out.Count(), 0u);
}

// Emitted events are queued, and WriteOutputEvents sends those that fall within the block length
// it is given. Messages are emitted out of time order here, yet the host must receive them sorted
// by offset.
TEST_F(ClapWrapperTest, MidiOutputWaitsForItsBlockAndSysExGoesFirstAtEqualOffsets) {
  MakeInitialized({}, {"0-2", plugkit::PluginKind::Instrument, false, true});
  const std::uint8_t bytes[] = {0xF0, 0x01, 0xF7};
  // Offset 74 lies beyond the first 64-sample block, so this event is held back. After that block
  // it is due at 74 - 64 = 10, the time checked in the second write.
  plugin_->EmitMidi({74, 0x90, 60, 127});
  plugin_->EmitMidi({10, 0xB0, 1, 2});
  plugin_->EmitSysEx({10, 3, bytes});
  plugin_->EmitMidi({12, 0x80, 60, 0});
  OutputEvents out;
  plugin_->WriteOutputEvents(out.List(), 64);
  ASSERT_EQ(out.Count(), 3u);
  // SysEx precedes the controller message at offset 10 although it was emitted after it.
  EXPECT_EQ(out.At(0)->type, CLAP_EVENT_MIDI_SYSEX);
  EXPECT_EQ(out.At(0)->time, 10u);
  EXPECT_EQ(out.As<clap_event_midi_sysex>(0).size, 3u);
  EXPECT_EQ(out.At(1)->type, CLAP_EVENT_MIDI);
  EXPECT_EQ(out.As<clap_event_midi>(1).data[0], 0xB0);
  // Note messages leave as CLAP note events, whereas the controller message stays a raw MIDI
  // event.
  EXPECT_EQ(out.At(2)->type, CLAP_EVENT_NOTE_OFF);
  EXPECT_EQ(out.At(2)->time, 12u);
  out.Clear();
  plugin_->WriteOutputEvents(out.List(), 64);
  ASSERT_EQ(out.Count(), 1u);
  EXPECT_EQ(out.At(0)->type, CLAP_EVENT_NOTE_ON);
  EXPECT_EQ(out.At(0)->time, 10u);
  // MIDI velocity 127 maps back to exactly 1.0. The note_id of -1 tells the host that no
  // particular voice id is given.
  EXPECT_EQ(out.As<clap_event_note>(0).velocity, 1.0);
  EXPECT_EQ(out.As<clap_event_note>(0).note_id, -1);
  // With no output list there is nowhere to write, so the event must stay pending even though its
  // offset 0 is due. The two earlier writes emptied the queue, which is why the count is 1.
  plugin_->EmitMidi({0, 0x90, 1, 1});
  plugin_->WriteOutputEvents(nullptr, 64);
  EXPECT_EQ(plugin_->midiToHost.PendingCount(), 1);
}

}  // namespace
}  // namespace clapharness
