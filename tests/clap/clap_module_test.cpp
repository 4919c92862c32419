// Orrinvale.clap as a host loads it: entry, factory, descriptor, and the
// life cycle of its instances under the strict host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clap/ext/audio-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/missing_ext/audio_ports_config.h"
#include "clap/missing_ext/tail.h"
#include "clap/plugin-factory.h"
#include "tests/clap/harness/byte_streams.h"
#include "tests/clap/harness/event_lists.h"
#include "tests/clap/harness/process_block.h"
#include "tests/clap/harness/clap_module.h"
#include "tests/clap/harness/strict_host.h"
#include "tests/support/leading_number_cases.h"

namespace clapharness {
namespace {

// The tests work at two depths. Those on ClapModuleTest get the loaded module alone and call the
// entry's init and deinit themselves, so they can check what the factory answers before, between
// and after those calls. Those on OrrinvaleInstanceTest and its parameterised children start with
// one initialised instance, feed it parameter events through Flush or Process, and read the result
// back through get_value or a saved state. StrictHost records violations of the calling rules, and
// the tests expect that list to be empty.
constexpr const char* kPluginId = "com.BRACKENFELL.Orrinvale";

class ClapModuleTest : public ::testing::Test {
 protected:
  // The assertion is fatal, so a module that fails to load skips the test body; Entry() can
  // therefore dereference without a check of its own.
  void SetUp() override { ASSERT_NE(module_.Entry(), nullptr) << module_.Error(); }

  const clap_plugin_entry& Entry() const { return *module_.Entry(); }
  // Asks the entry anew on each call. The factory itself is there even before init; only its
  // descriptor and its instances depend on init.
  const clap_plugin_factory& Factory() const {
    return *static_cast<const clap_plugin_factory*>(Entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
  }

  ClapModule module_{ORRINVALE_CLAP_PATH};
};

TEST_F(ClapModuleTest, EntryNamesVersionOneTwoTenAndOnlyThePluginFactory) {
  EXPECT_EQ(Entry().clap_version.major, 1u);
  EXPECT_EQ(Entry().clap_version.minor, 2u);
  EXPECT_EQ(Entry().clap_version.revision, 10u);
  // RTLD_NOLOAD loads nothing: it yields a handle only if this file is already in the process,
  // which the fixture's module_ sees to. The handle still counts as a reference, hence the
  // dlclose.
  void* handle = dlopen(ORRINVALE_CLAP_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Entry().get_factory(CLAP_PLUGIN_FACTORY_ID), dlsym(handle, "clap_factory"));
  dlclose(handle);
  // One name runs on past the right id and one stops a letter short, so a comparison by prefix in
  // either direction would be caught.
  for (const char* other : {"clap.plugin-factory/1", "clap.plugin-factor", "", "clap.preset-discovery-factory/2"}) {
    EXPECT_EQ(Entry().get_factory(other), nullptr) << other;
  }
  EXPECT_EQ(Entry().get_factory(nullptr), nullptr);
}

TEST_F(ClapModuleTest, DescriptorExistsOnlyBetweenInitAndDeinit) {
  // The factory can be called before init, but it must answer null rather than a descriptor that
  // is not ready.
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  EXPECT_EQ(Factory().get_plugin_count(&Factory()), 1u);
  const clap_plugin_descriptor* descriptor = Factory().get_plugin_descriptor(&Factory(), 0);
  ASSERT_NE(descriptor, nullptr);
  // With a count of 1, index 0 is the last valid one.
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 1), nullptr);
  EXPECT_EQ(descriptor->clap_version.major, 1u);
  EXPECT_EQ(descriptor->clap_version.minor, 2u);
  EXPECT_EQ(descriptor->clap_version.revision, 10u);
  EXPECT_STREQ(descriptor->id, kPluginId);
  EXPECT_STREQ(descriptor->name, "Orrinvale");
  EXPECT_STREQ(descriptor->vendor, "BRACKENFELL");
  ASSERT_NE(descriptor->url, nullptr);
  ASSERT_NE(descriptor->manual_url, nullptr);
  ASSERT_NE(descriptor->support_url, nullptr);
  EXPECT_STREQ(descriptor->manual_url, "");
  EXPECT_STREQ(descriptor->support_url, "");
  EXPECT_STREQ(descriptor->version, "1.0.8");
  EXPECT_STREQ(descriptor->description,
               "Orrinvale - a multi-channel meditation / self-feedback synth with layered visualizers");
  ASSERT_NE(descriptor->features, nullptr);
  EXPECT_STREQ(descriptor->features[0], "instrument");
  // The feature list ends with a null pointer, which is how a host finds its length.
  EXPECT_EQ(descriptor->features[1], nullptr);
  Entry().deinit();
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
}

// Each refusal has a single cause: first no init, then a wrong id, then a null id, then a null
// host with the right id.
TEST_F(ClapModuleTest, CreateNeedsInitAndTheExactId) {
  StrictHost host;
  EXPECT_EQ(Factory().create_plugin(&Factory(), host.Host(), kPluginId), nullptr);
  // The path given to init need not be that of the module file; init succeeds with this one as
  // well.
  ASSERT_TRUE(Entry().init("/folder/holding/the/module"));
  // These differ from the real id by case, by a trailing space, and by a missing end, so only an
  // exact match may create.
  for (const char* wrong : {"com.BRACKENFELL.orrinvale", "com.BRACKENFELL.Orrinvale ", "com.BRACKENFELL", ""}) {
    EXPECT_EQ(Factory().create_plugin(&Factory(), host.Host(), wrong), nullptr) << wrong;
  }
  EXPECT_EQ(Factory().create_plugin(&Factory(), host.Host(), nullptr), nullptr);
  EXPECT_EQ(Factory().create_plugin(&Factory(), nullptr, kPluginId), nullptr);
  // A refused create must not have broken a rule towards the host it was handed either.
  EXPECT_TRUE(host.Violations().empty());
  Entry().deinit();
}

// Hosts nest init with instances: init, create, init, create, destroy,
// deinit, destroy, deinit. Every descriptor pointer handed out stays valid.
TEST_F(ClapModuleTest, DescriptorOutlivesNestedInitsAndInstances) {
  StrictHost first;
  StrictHost second;
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  const clap_plugin_descriptor* handedOut = Factory().get_plugin_descriptor(&Factory(), 0);
  ASSERT_NE(first.Create(Factory(), kPluginId), nullptr);
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), handedOut);
  ASSERT_NE(second.Create(Factory(), kPluginId), nullptr);
  EXPECT_EQ(first.Plugin()->desc, handedOut);
  first.Destroy();
  // Two inits and one deinit leave one init open, so the descriptor and the second instance must
  // go on working.
  Entry().deinit();
  EXPECT_STREQ(handedOut->id, kPluginId);
  EXPECT_STREQ(second.Plugin()->desc->name, "Orrinvale");
  ASSERT_NE(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
  second.Destroy();
  Entry().deinit();
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
  // Both inits are now matched, so creation is refused again, as it was before the first init.
  EXPECT_EQ(first.Create(Factory(), kPluginId), nullptr);
  // The pointer is read after the last deinit: the descriptor's memory has to outlast the init
  // count, not just the instances.
  EXPECT_STREQ(handedOut->version, "1.0.8");
  // A third deinit against two inits. The factory must simply stay closed.
  Entry().deinit();
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
}

// Creation must not depend on being called from one thread: each thread has its own host and takes
// its instance through create, init and destroy.
TEST_F(ClapModuleTest, TwoThreadsCreateAtOnce) {
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates; the join makes both visible to the checks below.
  std::vector<const clap_plugin*> created(2, nullptr);
  std::vector<std::thread> threads;
  std::latch bothCreated(2);
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      StrictHost host;
      created[i] = host.Create(Factory(), kPluginId);
      // Holds both instances alive together. Without it one thread could destroy its instance
      // before the other creates, and the allocator could hand out the same address again, failing
      // the comparison below. The latch is reached before the null check, so a failed create
      // cannot leave the other thread waiting.
      bothCreated.arrive_and_wait();
      if (created[i] != nullptr && host.Init()) host.Destroy();
      EXPECT_EQ(host.Violations(), std::vector<std::string>{});
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_NE(created[0], nullptr);
  EXPECT_NE(created[1], nullptr);
  EXPECT_NE(created[0], created[1]);
  Entry().deinit();
}

// The whole life cycle as a host walks it, every call checked for its
// thread and state both ways.
TEST_F(ClapModuleTest, LifeCycleWalk) {
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  const clap_plugin_descriptor* descriptor = Factory().get_plugin_descriptor(&Factory(), 0);
  ASSERT_NE(descriptor, nullptr);
  StrictHost host;
  ASSERT_NE(host.Create(Factory(), descriptor->id), nullptr);
  ASSERT_TRUE(host.Init());
  const auto* params = host.PluginExtension<clap_plugin_params>(CLAP_EXT_PARAMS);
  const auto* state = host.PluginExtension<clap_plugin_state>(CLAP_EXT_STATE);
  ASSERT_NE(params, nullptr);
  ASSERT_NE(state, nullptr);

  // The first edit goes in before activation, the second while active but not processing, and a
  // third inside a block; the values read further down show that each route arrived.
  InputEvents inactiveEdits;
  clap_event_param_value volume{};
  volume.header = {sizeof volume, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  volume.param_id = 0;
  volume.value = 0.8;
  inactiveEdits.Add(volume);
  OutputEvents flushed;
  host.Flush(inactiveEdits.List(), flushed.List());

  ASSERT_TRUE(host.Activate(48000.0, 32, 512));
  // Copies the header and changes only the target, so the size, space and type stay right. The
  // cutoff event below is made the same way.
  clap_event_param_value chord = volume;
  chord.param_id = 2;
  chord.value = 3;
  InputEvents activeEdits;
  activeEdits.Add(chord);
  host.Flush(activeEdits.List(), flushed.List());
  // The list is not cleared between the two flushes, so this covers both: edits that came from the
  // host are not sent back to it.
  EXPECT_EQ(flushed.Count(), 0u);
  ASSERT_TRUE(host.StartProcessing());

  // 512 frames is exactly the maximum given to Activate, the largest block the plug-in has to
  // accept.
  ProcessBlock block(512, {2}, ProcessBlock::Samples::Float32);
  clap_event_transport transport{};
  transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
  transport.tempo = 100;
  block.SetTransport(transport);
  // The events carry the times 10, 20, 30 and 40: CLAP wants a block's input events in ascending
  // order, so anything added here has to keep to that.
  clap_event_note note{};
  note.header = {sizeof note, 10, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
  note.key = 62;
  note.velocity = 0.5;
  block.in.Add(note);
  clap_event_midi midi{};
  midi.header = {sizeof midi, 20, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
  midi.data[0] = 0xB0;
  midi.data[1] = 1;
  midi.data[2] = 64;
  block.in.Add(midi);
  // The event holds only a pointer to these bytes, so they must outlive every Process call that
  // plays the block.
  static const std::uint8_t kSysEx[] = {0xF0, 0x7D, 0x01, 0xF7};
  clap_event_midi_sysex sysex{};
  sysex.header = {sizeof sysex, 30, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
  sysex.buffer = kSysEx;
  sysex.size = sizeof kSysEx;
  block.in.Add(sysex);
  clap_event_param_value cutoff = volume;
  cutoff.header.time = 40;
  cutoff.param_id = 5;
  cutoff.value = 0.4;
  block.in.Add(cutoff);
  // This first block is not measured for allocations; the count starts with the blocks after it.
  EXPECT_EQ(host.Process(block.Process()), CLAP_PROCESS_TAIL);
  long allocations = 0;
  double peak = 0;
  // Nothing here empties block.in, so each round plays the note, the controller, the SysEx and the
  // cutoff edit again. The 50 rounds make 25600 frames, a little over half a second at 48000 Hz.
  for (int i = 0; i < 50; ++i) {
    block.out.Clear();
    // Starts at -1 so that a count never filled in shows up: 50 rounds would then add up to -50
    // instead of 0.
    long blockAllocations = -1;
    EXPECT_EQ(host.Process(block.Process(), &blockAllocations), CLAP_PROCESS_TAIL);
    allocations += blockAllocations;
    for (std::uint32_t f = 0; f < 512; ++f) peak = std::max(peak, std::abs(block.Output(0, 0, f)));
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(peak, 0.0);
  EXPECT_LE(peak, 1.0);
  // No MIDI output port: nothing of the input comes back.
  EXPECT_EQ(block.out.Count(), 0u);
  double value = 0;
  ASSERT_TRUE(params->get_value(host.Plugin(), 0, &value));
  EXPECT_DOUBLE_EQ(value, 0.8);
  ASSERT_TRUE(params->get_value(host.Plugin(), 2, &value));
  EXPECT_EQ(value, 3.0);
  ASSERT_TRUE(params->get_value(host.Plugin(), 5, &value));
  EXPECT_NEAR(value, 0.4, 1e-9);

  // The stream takes at most 3 bytes a write, and the one that loads gives 1 byte a read, so save
  // and load must loop until everything has passed. The save happens while the instance is still
  // processing.
  ByteOutStream saved(3);
  ASSERT_TRUE(state->save(host.Plugin(), saved.Stream()));
  StrictHost second;
  ASSERT_NE(second.Create(Factory(), descriptor->id), nullptr);
  ASSERT_TRUE(second.Init());
  ByteInStream load(saved.bytes, 1);
  ASSERT_TRUE(second.PluginExtension<clap_plugin_state>(CLAP_EXT_STATE)->load(second.Plugin(), load.Stream()));
  for (std::uint32_t i = 0; i < params->count(host.Plugin()); ++i) {
    // The two start out different, so a get_value that reported success without writing would not
    // pass as a match.
    double first = 0;
    double other = 1;
    ASSERT_TRUE(params->get_value(host.Plugin(), i, &first));
    ASSERT_TRUE(second.PluginExtension<clap_plugin_params>(CLAP_EXT_PARAMS)->get_value(second.Plugin(), i, &other));
    EXPECT_EQ(first, other) << i;
  }

  host.StopProcessing();
  host.Deactivate();
  host.Destroy();
  second.Destroy();
  Entry().deinit();
  // Read only after destroy, so that violations during the teardown calls count too.
  EXPECT_EQ(host.Violations(), std::vector<std::string>{});
  EXPECT_EQ(second.Violations(), std::vector<std::string>{});
  // A log line starts with its CLAP severity, and 5 is CLAP_LOG_HOST_MISBEHAVING. This is the
  // other direction of the check: the plug-in must have found no fault with the harness's own
  // calls.
  for (const std::string& line : host.Logs()) EXPECT_NE(line.rfind("5 ", 0), 0u) << line;
}

// One Orrinvale instance created and initialised by the strict host.
class OrrinvaleInstanceTest : public ClapModuleTest {
 protected:
  void SetUp() override {
    ClapModuleTest::SetUp();
    ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
    host_ = std::make_unique<StrictHost>();
    ASSERT_NE(host_->Create(Factory(), kPluginId), nullptr);
    ASSERT_TRUE(host_->Init());
  }
  // A test may destroy the instance itself; otherwise it happens here. Violations are read after
  // that, and the host goes before deinit, so no instance is left when the module closes.
  void TearDown() override {
    if (host_->State() != PluginState::Destroyed) host_->Destroy();
    EXPECT_EQ(host_->Violations(), std::vector<std::string>{});
    host_.reset();
    Entry().deinit();
  }
  const clap_plugin* P() const { return host_->Plugin(); }
  template <typename Extension>
  const Extension& Ext(const char* id) const {
    const Extension* extension = host_->PluginExtension<Extension>(id);
    // Not an ASSERT, because that returns without a value and cannot be used in a function that
    // has to return a reference.
    EXPECT_NE(extension, nullptr) << id;
    return *extension;
  }
  // By default a write is taken whole; a small bytesPerWrite makes the plug-in meet short writes.
  std::vector<std::uint8_t> Save(std::uint64_t bytesPerWrite = UINT64_MAX) const {
    ByteOutStream out(bytesPerWrite);
    EXPECT_TRUE(Ext<clap_plugin_state>(CLAP_EXT_STATE).save(P(), out.Stream()));
    return out.bytes;
  }
  std::vector<double> Values() const {
    const auto& params = Ext<clap_plugin_params>(CLAP_EXT_PARAMS);
    std::vector<double> values(params.count(P()));
    // The index doubles as the parameter id. The tests below rely on this as well: ids run from 0
    // to 54 without gaps.
    for (std::uint32_t i = 0; i < values.size(); ++i) EXPECT_TRUE(params.get_value(P(), i, &values[i]));
    return values;
  }

  std::unique_ptr<StrictHost> host_;
};

TEST_F(OrrinvaleInstanceTest, OffersTheExtensionsOfAnInstrumentWithAnEditorAndNoNotePorts) {
  for (const char* id : {"clap.latency", "clap.tail", "clap.render", "clap.state", "clap.params", "clap.audio-ports",
                         "clap.audio-ports-config", "clap.gui", "clap.timer-support", "clap.posix-fd-support"}) {
    EXPECT_NE(P()->get_extension(P(), id), nullptr) << id;
  }
  // The last name extends the id of an extension that is offered, so a lookup by prefix would fail
  // here.
  for (const char* id : {"clap.note-ports", "clap.track-info/1", "clap.thread-pool", "clap.voice-info", "clap.gui.x"}) {
    EXPECT_EQ(P()->get_extension(P(), id), nullptr) << id;
  }
  const auto& ports = Ext<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  EXPECT_EQ(ports.count(P(), true), 0u);
  ASSERT_EQ(ports.count(P(), false), 1u);
  clap_audio_port_info info{};
  ASSERT_TRUE(ports.get(P(), 0, false, &info));
  EXPECT_STREQ(info.name, "Output");
  EXPECT_EQ(info.channel_count, 2u);
  // 15 is 1 + 2 + 4 + 8, the four CLAP port flags together: main port, 64-bit supported, 64-bit
  // preferred, and one common sample size.
  EXPECT_EQ(info.flags, 15u);
  EXPECT_STREQ(info.port_type, "stereo");
  EXPECT_FALSE(ports.get(P(), 1, false, &info));
  EXPECT_FALSE(ports.get(P(), 0, true, &info));
  clap_audio_ports_config config{};
  const auto& configs = Ext<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  ASSERT_EQ(configs.count(P()), 1u);
  ASSERT_TRUE(configs.get(P(), 0, &config));
  // The configuration's name agrees with the ports above: no input channels, two output channels.
  EXPECT_STREQ(config.name, "0-2");
  EXPECT_FALSE(configs.select(P(), 1));
  EXPECT_EQ(Ext<clap_plugin_tail>(CLAP_EXT_TAIL).get(P()), 0u);
}

// Every parameter's text for its current value reads back to that value.
TEST_F(OrrinvaleInstanceTest, EveryParameterTextReadsBackToItsValue) {
  const auto& params = Ext<clap_plugin_params>(CLAP_EXT_PARAMS);
  ASSERT_EQ(params.count(P()), 55u);
  for (std::uint32_t i = 0; i < params.count(P()); ++i) {
    clap_param_info info{};
    ASSERT_TRUE(params.get_info(P(), i, &info));
    for (double position : {0.0, 0.37, 1.0}) {
      const double value = info.min_value + position * (info.max_value - info.min_value);
      // A stepped parameter only has whole values. In a range of 0 to 3, position 0.37 gives 1.11,
      // which is sent as 1 and has to come back as exactly 1.
      const double hostValue = (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round(value) : value;
      char text[CLAP_NAME_SIZE];
      ASSERT_TRUE(params.value_to_text(P(), i, hostValue, text, sizeof text)) << info.name;
      double back = -1;
      ASSERT_TRUE(params.text_to_value(P(), i, text, &back)) << info.name;
      // Texts carry the parameter's decimals; a stepped value comes back exactly.
      const double tolerance = (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? 0.0 : 0.01;
      EXPECT_NEAR(back, hostValue, tolerance) << info.name << " '" << text << "'";
    }
  }
}

class OrrinvaleTextNumbers : public OrrinvaleInstanceTest,
                             public testing::WithParamInterface<testsupport::LeadingNumberCase> {};

// The same reader as VST3's getParamValueByString: decimal forms only.
TEST_P(OrrinvaleTextNumbers, ReadTheLeadingDecimalNumber) {
  constexpr clap_id kCh2Pitch = 11;  // -100..100, linear
  const testsupport::LeadingNumberCase& c = GetParam();
  // Results lie between 0 and 1, so -1 cannot be mistaken for one.
  double value = -1;
  ASSERT_TRUE(Ext<clap_plugin_params>(CLAP_EXT_PARAMS).text_to_value(P(), kCh2Pitch, c.text, &value));
  // The plug-in returns the position within the range, not the number itself: 25 becomes (25 +
  // 100) / 200 = 0.625, and 250 is first limited to 100 and becomes 1.
  EXPECT_NEAR(value, (std::clamp(c.number, -100.0, 100.0) + 100.0) / 200.0, 1e-12) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, OrrinvaleTextNumbers, testing::ValuesIn(testsupport::kLeadingNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrrinvaleInstanceTest, StateLoadsIntoASecondInstanceThroughShortReadsAndWrites) {
  const auto& params = Ext<clap_plugin_params>(CLAP_EXT_PARAMS);
  InputEvents in;
  // Moves ids 0, 3, 6 and so on up to 54 to their maximum, so the state to be carried over is not
  // simply the one a new instance has.
  for (std::uint32_t i = 0; i < params.count(P()); i += 3) {
    clap_param_info info{};
    params.get_info(P(), i, &info);
    in.Add(ParamValue(i, info.max_value));
  }
  OutputEvents out;
  host_->Flush(in.List(), out.List());
  const std::vector<std::uint8_t> whole = Save();
  // At least 12 + 440 = 452 bytes. The assertion also has to come before the next line, which
  // slices off the first four.
  ASSERT_GE(whole.size(), 12u + 55u * 8u);
  EXPECT_EQ(std::string(whole.begin(), whole.begin() + 4), "Kvb3");
  // The bytes must not depend on how the stream cuts up the writes.
  EXPECT_EQ(Save(3), whole);
  const std::vector<double> expected = Values();

  StrictHost second;
  ASSERT_NE(second.Create(Factory(), kPluginId), nullptr);
  ASSERT_TRUE(second.Init());
  ByteInStream oneByteAtATime(whole, 1);
  ASSERT_TRUE(second.PluginExtension<clap_plugin_state>(CLAP_EXT_STATE)->load(second.Plugin(), oneByteAtATime.Stream()));
  const auto* secondParams = second.PluginExtension<clap_plugin_params>(CLAP_EXT_PARAMS);
  for (std::uint32_t i = 0; i < expected.size(); ++i) {
    double value = -1;
    ASSERT_TRUE(secondParams->get_value(second.Plugin(), i, &value));
    // Compared exactly, without a tolerance: a value must survive the state unchanged to the last
    // bit.
    EXPECT_EQ(value, expected[i]) << i;
  }
  ByteOutStream again;
  ASSERT_TRUE(second.PluginExtension<clap_plugin_state>(CLAP_EXT_STATE)->save(second.Plugin(), again.Stream()));
  EXPECT_EQ(again.bytes, whole);
  second.Destroy();
  EXPECT_EQ(second.Violations(), std::vector<std::string>{});
}

TEST_F(OrrinvaleInstanceTest, BadBlocksAndEventsChangeNothing) {
  const std::vector<double> before = Values();
  ASSERT_TRUE(host_->Activate(44100.0, 1, 256));
  ASSERT_TRUE(host_->StartProcessing());
  // A block of no frames that still carries events: the plug-in has to walk them and answer as for
  // any other block.
  ProcessBlock block(0, {2});
  struct Unknown {
    clap_event_header header;
    std::uint8_t payload[24];
  } unknown{};
  // An unknown type in the core event space, larger than its header, which has to be passed over.
  unknown.header = {sizeof unknown, 0, CLAP_CORE_EVENT_SPACE_ID, 99, 0};
  block.in.Add(unknown);
  clap_event_param_value foreign{};
  // Has the type of a parameter edit but belongs to another event space. A reader that looked at
  // the type alone would set parameter 0 to 1.
  foreign.header = {sizeof foreign, 0, 7, CLAP_EVENT_PARAM_VALUE, 0};
  foreign.value = 1.0;
  block.in.Add(foreign);
  clap_event_param_value missing = foreign;
  missing.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  // One past the last id, 54. The value of 1 is inherited from the event above.
  missing.param_id = 55;
  block.in.Add(missing);
  clap_event_param_value nan = missing;
  nan.param_id = 0;
  // Space, type and id are all valid here, so only a check of the value itself can keep the NaN
  // out of parameter 0.
  nan.value = std::nan("");
  block.in.Add(nan);
  EXPECT_EQ(host_->Process(block.Process()), CLAP_PROCESS_TAIL);
  block.SetFrames(256);
  // A copy, so that only this call sees the replaced output. That output claims two channels but
  // has neither 32-bit nor 64-bit data, and the block must still be answered normally.
  clap_process nullBuffers = block.Process();
  clap_audio_buffer empty{nullptr, nullptr, 2, 0, 0};
  nullBuffers.audio_outputs = &empty;
  EXPECT_EQ(host_->Process(nullBuffers), CLAP_PROCESS_TAIL);
  block.SetFrames(257);
  // 257 frames is one more than the 256 given to Activate. The plug-in is called directly on the
  // audio thread here instead of through host_->Process.
  host_->OnAudioThread([&] { EXPECT_EQ(P()->process(P(), &block.Process()), CLAP_PROCESS_ERROR); });
  EXPECT_EQ(Values(), before);
}

// The ways a host sends a reopened project's own values back; a host that
// keeps values as float sends them rounded, and may follow with the exact
// ones.
enum class EchoPath { Flush, ProcessBlock, FloatFlushThenBlock };

class OrrinvaleStateEcho : public OrrinvaleInstanceTest, public testing::WithParamInterface<EchoPath> {};

// Denormalize(Normalize(v)) misses some stored values by an ulp or so
// (Root 110, Ch2 Density 8, Filter Cutoff 2000); an echo must not move them.
TEST_P(OrrinvaleStateEcho, EchoedValuesLeaveTheStateByteExact) {
  const std::vector<std::uint8_t> saved = Save();
  ByteInStream reopened(saved);
  // Loading its own state puts the instance where a reopened project would be; the values are read
  // only afterwards, as a host would see them.
  ASSERT_TRUE(Ext<clap_plugin_state>(CLAP_EXT_STATE).load(P(), reopened.Stream()));
  const std::vector<double> values = Values();
  const auto echoInto = [&](InputEvents& events, bool asFloat) {
    for (std::uint32_t i = 0; i < values.size(); ++i) {
      // Rounding to float moves most fractions slightly: 0.4 becomes about 0.400000006. An edit
      // that close to the current value has to be treated as an echo.
      events.Add(ParamValue(i, asFloat ? static_cast<float>(values[i]) : values[i]));
    }
  };
  // Flush runs only this part, ProcessBlock only the next, and FloatFlushThenBlock both: rounded
  // values first, exact ones after.
  if (GetParam() != EchoPath::ProcessBlock) {
    InputEvents in;
    echoInto(in, GetParam() == EchoPath::FloatFlushThenBlock);
    OutputEvents out;
    host_->Flush(in.List(), out.List());
  }
  if (GetParam() != EchoPath::Flush) {
    ASSERT_TRUE(host_->Activate(48000.0, 1, 64));
    ASSERT_TRUE(host_->StartProcessing());
    ProcessBlock block(64, {2});
    echoInto(block.in, false);
    EXPECT_EQ(host_->Process(block.Process()), CLAP_PROCESS_TAIL);
    host_->StopProcessing();
    host_->Deactivate();
  }
  EXPECT_EQ(Save(), saved);
}

INSTANTIATE_TEST_SUITE_P(Paths, OrrinvaleStateEcho,
                         testing::Values(EchoPath::Flush, EchoPath::ProcessBlock, EchoPath::FloatFlushThenBlock),
                         [](const auto& info) {
                           switch (info.param) {
                             case EchoPath::Flush: return "Flush";
                             case EchoPath::ProcessBlock: return "ProcessBlock";
                             case EchoPath::FloatFlushThenBlock: return "FloatFlushThenBlock";
                           }
                           // Not reached for the listed paths. With no default in the switch, a
                           // compiler can warn about an enumerator added without a name.
                           return "";
                         });

struct BadStreamCase {
  const char* name;
  // This instance's own state less its last cutBytes, or the foreign bytes.
  bool ownState;
  // Read only when ownState is set, and must not exceed the size of the saved state.
  std::size_t cutBytes;
  std::vector<std::uint8_t> foreign;
  // Handed to the input stream as the point at which reading fails; UINT64_MAX stands for a stream
  // that never does.
  std::uint64_t failAfter;
};

class OrrinvaleBadState : public OrrinvaleInstanceTest, public testing::WithParamInterface<BadStreamCase> {};

TEST_P(OrrinvaleBadState, LoadFailsAndChangesNothing) {
  const BadStreamCase& c = GetParam();
  const std::vector<double> before = Values();
  const std::vector<std::uint8_t> own = Save();
  std::vector<std::uint8_t> bytes = c.foreign;
  // CutShort drops the last 5 bytes, so nearly all of the state reads well before the end is found
  // missing.
  if (c.ownState) bytes.assign(own.begin(), own.end() - static_cast<std::ptrdiff_t>(c.cutBytes));
  // Reads give at most 64 bytes, so a failure after 100 comes later than the first read and long
  // before the end of a state of at least 452 bytes.
  ByteInStream in(bytes, 64, c.failAfter);
  EXPECT_FALSE(Ext<clap_plugin_state>(CLAP_EXT_STATE).load(P(), in.Stream()));
  // Values from the part that did read must not have been applied, so a load has to hold them back
  // until the whole stream has proved good.
  EXPECT_EQ(Values(), before);
  // Compares the whole state, which also covers anything saved beyond the parameter values.
  EXPECT_EQ(Save(), own);
}

INSTANTIATE_TEST_SUITE_P(Streams, OrrinvaleBadState,
                         testing::Values(BadStreamCase{"FailsMidway", true, 0, {}, 100},
                                         BadStreamCase{"CutShort", true, 5, {}, UINT64_MAX},
                                         BadStreamCase{"Empty", false, 0, {}, UINT64_MAX},
                                         BadStreamCase{"Foreign", false, 0, {'R', 'I', 'F', 'F', 0, 1, 2, 0xFF}, UINT64_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clapharness
