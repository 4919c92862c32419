// The VST3 steps of a process call: transport, host parameter changes and
// the MIDI parameters, input events, and output events.
#include "tests/vst3/vst3_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "tests/support/allocation_guard.h"

namespace {

using Steinberg::IPtr;
using Steinberg::kResultOk;
using Steinberg::Vst::Event;
using Steinberg::Vst::ProcessContext;
using testsupport::Vst3TestPlugin;

// Defaults to an instrument with a stereo output and no MIDI output. The caller holds the only
// reference and has to initialize the plug-in.
IPtr<Vst3TestPlugin> MakePlugin(bool sendsMidi = false, plugkit::PluginKind kind = plugkit::PluginKind::Instrument,
                                const char* layouts = "0-2") {
  return Steinberg::owned(new Vst3TestPlugin(Vst3TestPlugin::Config(kind, layouts, true, sendsMidi)));
}

// One host block with its own buffers: channels of one input bus (none by
// default) and one output bus, in 32 or 64 bits, with the host's parameter
// changes and events.
struct HostBlock {
  // Outputs start at 7 and not 0, so a test can tell a buffer filled with silence from one left
  // untouched. Inputs start at zero.
  HostBlock(int frames, bool is64, int outputChannels = 2, int inputChannels = 0)
      : in32(inputChannels, std::vector<float>(frames)), in64(inputChannels, std::vector<double>(frames)),
        out32(outputChannels, std::vector<float>(frames, 7.0f)), out64(outputChannels, std::vector<double>(frames, 7.0)) {
    // The pointer arrays refer to the sample vectors, and data to the buses and lists of this same
    // object, so a block has to be used in place: a copy would still point into the original.
    for (auto& c : in32) in32Pointers.push_back(c.data());
    for (auto& c : in64) in64Pointers.push_back(c.data());
    for (auto& c : out32) out32Pointers.push_back(c.data());
    for (auto& c : out64) out64Pointers.push_back(c.data());
    inputBus.numChannels = inputChannels;
    outputBus.numChannels = outputChannels;
    if (is64) {
      inputBus.channelBuffers64 = in64Pointers.data();
      outputBus.channelBuffers64 = out64Pointers.data();
    } else {
      inputBus.channelBuffers32 = in32Pointers.data();
      outputBus.channelBuffers32 = out32Pointers.data();
    }
    data.symbolicSampleSize = is64 ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    data.numSamples = frames;
    // Without input channels the host offers no input bus at all. The output side differs: there
    // is one bus even when it has zero channels.
    data.numInputs = inputChannels > 0 ? 1 : 0;
    data.inputs = inputChannels > 0 ? &inputBus : nullptr;
    data.numOutputs = 1;
    data.outputs = &outputBus;
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
    data.outputEvents = &outputEvents;
  }
  void Change(Steinberg::Vst::ParamID id, double value, int offset = 0) {
    Steinberg::int32 index = 0;
    // index first receives the queue's position and then the point's; neither is needed
    // afterwards.
    changes.addParameterData(id, index)->addPoint(offset, value, index);
  }
  void Note(bool on, int channel, int pitch, float velocity, int offset = 0) {
    Event event{};
    event.type = on ? Event::kNoteOnEvent : Event::kNoteOffEvent;
    event.sampleOffset = offset;
    if (on) {
      // The two events order their fields differently: note-on has tuning before velocity, then
      // length and note id, while note-off has velocity, note id and then tuning.
      event.noteOn = {static_cast<Steinberg::int16>(channel), static_cast<Steinberg::int16>(pitch), 0.0f, velocity, 0, -1};
    } else {
      event.noteOff = {static_cast<Steinberg::int16>(channel), static_cast<Steinberg::int16>(pitch), velocity, -1, 0.0f};
    }
    // The list holds 16 events and refuses more, and the result is not checked here, so a test has
    // to stay within that.
    events.addEvent(event);
  }

  std::vector<std::vector<float>> in32;
  std::vector<std::vector<double>> in64;
  std::vector<std::vector<float>> out32;
  std::vector<std::vector<double>> out64;
  std::vector<float*> in32Pointers, out32Pointers;
  std::vector<double*> in64Pointers, out64Pointers;
  Steinberg::Vst::AudioBusBuffers inputBus{};
  Steinberg::Vst::AudioBusBuffers outputBus{};
  Steinberg::Vst::ParameterChanges changes{16};
  Steinberg::Vst::EventList events{16};
  Steinberg::Vst::EventList outputEvents{16};
  Steinberg::Vst::ProcessData data{};
};

// Writes the status in hex and the data bytes in decimal: "B0 7 127 @5" is controller 7 at 127 on
// the first channel, 5 frames into the block.
std::string Midi(const plugkit::MidiMessage& m) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X %d %d @%d", m.status, m.data1, m.data2, m.sampleOffset);
  return text;
}

std::vector<std::string> Consumed(const Vst3TestPlugin& plugin) {
  std::vector<std::string> out;
  for (const plugkit::MidiMessage& m : plugin.consumedMidi) out.push_back(Midi(m));
  return out;
}

// Empties the ring as it reads, so a second call returns only what was queued since.
std::vector<std::string> ToView(plugkit::PluginAPIBase& plugin) {
  std::vector<std::string> out;
  plugkit::MidiMessage m;
  while (plugin.midiRingToView.Pop(m)) out.push_back(Midi(m));
  return out;
}

// Keeps one started instrument per test. Start and Stop are static and take the plug-in as an
// argument, so they do not depend on the member.
class ProcessSteps : public ::testing::Test {
 protected:
  void SetUp() override { Start(*plugin); }
  void TearDown() override { Stop(*plugin); }

  static void Start(plugkit::PluginVST3& p, Steinberg::int32 sampleSize = Steinberg::Vst::kSample32, int maxBlock = 256) {
    // Follows the order a host has to keep: initialize, setupProcessing, bus activation, setActive
    // and setProcessing. An assertion that fails here leaves only this function, not the test that
    // called it.
    ASSERT_EQ(p.initialize(nullptr), kResultOk);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, sampleSize, maxBlock, 48000.0};
    ASSERT_EQ(p.setupProcessing(setup), kResultOk);
    for (int i = 0; i < p.getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput); ++i) {
      p.activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, i, true);
    }
    for (int i = 0; i < p.getBusCount(Steinberg::Vst::kAudio, Steinberg::Vst::kInput); ++i) {
      p.activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kInput, i, true);
    }
    p.setActive(true);
    p.setProcessing(true);
  }
  static void Stop(plugkit::PluginVST3& p) {
    // Undoes Start in reverse order, so processing is off before the plug-in is deactivated and
    // terminated.
    p.setProcessing(false);
    p.setActive(false);
    p.terminate();
  }

  IPtr<Vst3TestPlugin> plugin = MakePlugin();
};

// Messages from parameters come first, in the order their queues were added, and then the events
// in list order. Nothing is sorted by offset, which is why the modulation at 0 follows the pitch
// bend at 7. Values are cut and not rounded: 0.5 * 127 = 63.5 gives 63. A pitch bend of 0.25 is
// 4096 in 14 bits, sent low byte first as 0 and 32.
TEST_F(ProcessSteps, MidiParametersBecomeMessagesAheadOfTheBlocksNotes) {
  HostBlock block(64, false);
  block.Change(65545, 1.0, 5);  // controller 7
  block.Change(65666, 0.5, 6);  // channel aftertouch
  block.Change(65667, 0.25, 7); // pitch bend
  block.Change(65538 + 1, 0.5); // modulation
  block.Note(true, 0, 60, 0.5f, 3);
  // The release velocity of 0.9 is not carried over; the message has 0.
  block.Note(false, 2, 60, 0.9f, 9);
  Event pressure{};
  pressure.type = Event::kPolyPressureEvent;
  pressure.sampleOffset = 4;
  pressure.polyPressure = {1, 61, 1.0f, -1};
  block.events.addEvent(pressure);
  EXPECT_EQ(plugin->process(block.data), kResultOk);
  const std::vector<std::string> expected = {"B0 7 127 @5", "D0 63 0 @6",  "E0 0 32 @7", "B0 1 63 @0",
                                             "90 60 63 @3", "82 60 0 @9", "A1 61 127 @4"};
  EXPECT_EQ(Consumed(*plugin), expected);
  // The view has to receive the same messages in the same order as the processor.
  EXPECT_EQ(ToView(*plugin), expected);
}

struct MidiValueCase {
  Steinberg::Vst::ParamID id;
  double value;
  const char* message;
};

TEST_F(ProcessSteps, MidiParameterValuesAtTheEdges) {
  // Values outside 0 to 1 are clamped, so 3.0 and 9.0 give the maximum and -1.0 gives 0. A pitch
  // bend of 0.5 is 8192, sent as 0 and 64, while 1.0 stops at 16383, sent as 127 and 127. For
  // controller 127, 0.999 * 127 = 126.87 becomes 126.
  const MidiValueCase cases[] = {
      {65667, 0.5, "E0 0 64 @0"},   {65667, 1.0, "E0 127 127 @0"}, {65667, 0.0, "E0 0 0 @0"},
      {65667, 0.25, "E0 0 32 @0"},  {65667, 3.0, "E0 127 127 @0"}, {65667, -1.0, "E0 0 0 @0"},
      {65545, 1.0, "B0 7 127 @0"},  {65545, 0.0, "B0 7 0 @0"},     {65545, 9.0, "B0 7 127 @0"},
      {65666, 0.5, "D0 63 0 @0"},   {65538 + 127, 0.999, "B0 127 126 @0"},
  };
  for (const MidiValueCase& c : cases) {
    // The plug-in collects messages across blocks, so each case starts from an empty list.
    plugin->consumedMidi.clear();
    HostBlock block(16, false);
    block.Change(c.id, c.value);
    plugin->process(block.data);
    EXPECT_EQ(Consumed(*plugin), std::vector<std::string>{c.message}) << c.id << " " << c.value;
  }
}

TEST_F(ProcessSteps, NotesTheirVelocitiesAndEventsThatCannotBe) {
  HostBlock block(16, false);
  block.Note(true, 0, 64, 1.0f);
  block.Note(true, 15, 127, 0.5f);
  block.Note(false, 0, 64, 1.0f);
  // Channels 16 and -1 and the pitch 128 do not fit a MIDI message, so these three notes are
  // dropped instead of being wrapped or clamped.
  block.Note(true, 16, 64, 1.0f);
  block.Note(true, 0, 128, 1.0f);
  block.Note(true, -1, 64, 1.0f);
  // A velocity that is no number still gives a note, with velocity 0, and 2.0 is clamped to 127.
  // Five of the eight notes remain.
  block.Note(true, 0, 5, std::numeric_limits<float>::quiet_NaN());
  block.Note(true, 0, 6, 2.0f);
  plugin->process(block.data);
  EXPECT_EQ(Consumed(*plugin),
            (std::vector<std::string>{"90 64 127 @0", "9F 127 63 @0", "80 64 0 @0", "90 5 0 @0", "90 6 127 @0"}));
}

TEST_F(ProcessSteps, OnlyTheLastPointOfAQueueCountsAndOtherIdsAreIgnored) {
  HostBlock block(32, false);
  Steinberg::int32 index = 0;
  Steinberg::Vst::IParamValueQueue* queue = block.changes.addParameterData(0, index);
  // Of the three points only 0.8 takes effect, which is 80 on a range up to 100.
  queue->addPoint(0, 0.1, index);
  queue->addPoint(10, 0.2, index);
  queue->addPoint(20, 0.8, index);
  // The test plug-in has parameters 0 to 3, so 4 is the first id past them. 65535 and 65537 are
  // the neighbours of the bypass id 65536, which is why isBypassed is checked below.
  for (Steinberg::Vst::ParamID id : {4u, 999u, 65535u, 65537u}) block.Change(id, 1.0);
  // A value that is not finite is ignored: the parameter keeps its value, and the controller
  // change at infinity produces no message, unlike the finite 9.0 that is clamped in the test
  // before.
  block.Change(1, std::numeric_limits<double>::quiet_NaN());
  block.Change(65545, std::numeric_limits<double>::infinity());
  const double freq = plugin->GetParam(1)->value.load();
  plugin->process(block.data);
  EXPECT_DOUBLE_EQ(plugin->GetParam(0)->value.load(), 80.0);
  EXPECT_EQ(plugin->GetParam(1)->value.load(), freq);
  EXPECT_TRUE(plugin->consumedMidi.empty());
  EXPECT_FALSE(plugin->isBypassed);
  // Host values reach the view through the controller, not the ring.
  plugkit::ParamChange change;
  EXPECT_FALSE(plugin->paramRingToView.Pop(change));
}

TEST_F(ProcessSteps, TransportAndTempoReachTheProcessor) {
  HostBlock block(16, false);
  ProcessContext context{};
  // kTempoValid is left out, and the tempo of 140 is still expected in the transport.
  context.state = ProcessContext::kPlaying | ProcessContext::kProjectTimeMusicValid;
  context.tempo = 140.0;
  context.projectTimeSamples = 96000;
  block.data.processContext = &context;
  plugin->process(block.data);
  EXPECT_EQ(plugin->transport.bpm, 140.0);
  EXPECT_EQ(plugin->transport.sampleTime, 96000.0);
  EXPECT_TRUE(plugin->transport.isPlaying);
  // The setup in Start asked for kRealtime, which has to read as not offline.
  EXPECT_FALSE(plugin->isOffline);
}

TEST_F(ProcessSteps, AnInactiveOutputBusIsNotWritten) {
  plugin->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, false);
  HostBlock block(32, false);
  plugin->process(block.data);
  // The plug-in renders its 32 frames all the same, so its state moves on; only the host's buffers
  // are left at 7.
  EXPECT_EQ(plugin->renderedFrames, 32);
  for (const auto& channel : block.out32) EXPECT_EQ(channel, std::vector<float>(32, 7.0f));
  plugin->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
  plugin->process(block.data);
  // The same block now comes back silent, so the untouched buffers before were due to the bus
  // being off.
  for (const auto& channel : block.out32) EXPECT_EQ(channel, std::vector<float>(32, 0.0f));
}

// Runs the same block twice and measures only the second. Parameter changes, a controller, a note
// and a message from the view are all present, so each of these paths is covered.
TEST_F(ProcessSteps, AProcessCallAllocatesNothing) {
  HostBlock block(256, false);
  block.Change(0, 0.3);
  block.Change(65545, 0.5);
  block.Note(true, 0, 60, 0.8f);
  plugkit::MidiMessage fromView{0, 0x90, 62, 100};
  plugin->midiRingFromView.Push(fromView);
  plugin->process(block.data);  // a first block may size what it keeps
  // Clearing a vector keeps its capacity, so recording the messages in the second block needs no
  // new memory.
  plugin->consumedMidi.clear();
  plugin->midiRingFromView.Push(fromView);
  // Created after the push, so that only the process call is counted.
  const testsupport::AllocationGuard guard;
  EXPECT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_EQ(guard.Allocations(), 0);
  // The controller, the note and the view's message; the change to parameter 0 makes no message.
  EXPECT_EQ(plugin->consumedMidi.size(), 3u);
}

// Each scope hands over one kind of malformed block. The state saved before and after has to match
// byte for byte, so none of them may alter a parameter.
TEST_F(ProcessSteps, BadHostInputRendersNothingWrongAndChangesNoState) {
  plugkit::StateChunk before;
  ASSERT_TRUE(plugin->SaveState(before));
  const std::string expected(reinterpret_cast<const char*>(before.Bytes()), static_cast<std::size_t>(before.Size()));
  {
    HostBlock block(64, false);
    // The bus count stays at 1 while the array is missing.
    block.data.outputs = nullptr;
    EXPECT_EQ(plugin->process(block.data), kResultOk);
  }
  {
    // A bus is there but has no channels.
    HostBlock block(64, false, 0);
    EXPECT_EQ(plugin->process(block.data), kResultOk);
  }
  {
    HostBlock block(64, false);
    block.outputBus.channelBuffers32 = nullptr;
    EXPECT_EQ(plugin->process(block.data), kResultOk);
  }
  {
    HostBlock block(64, false);
    // Only the second channel is missing; the first still has to be written, which the zeros in
    // place of 7 show.
    block.out32Pointers[1] = nullptr;
    EXPECT_EQ(plugin->process(block.data), kResultOk);
    EXPECT_EQ(block.out32[0], std::vector<float>(64, 0.0f));
  }
  {
    HostBlock block(4096, false);  // sixteen times the announced maximum
    const int rendered = plugin->renderedFrames;
    EXPECT_EQ(plugin->process(block.data), kResultOk);
    // Start announced at most 256 frames, yet all 4096 have to be rendered, and the output is
    // checked to the end for leftover 7s.
    EXPECT_EQ(plugin->renderedFrames - rendered, 4096);
    EXPECT_EQ(block.out32[1], std::vector<float>(4096, 0.0f));
  }
  {
    HostBlock block(64, false);
    block.data.numSamples = -5;
    block.data.numOutputs = -1;
    EXPECT_EQ(plugin->process(block.data), kResultOk);
  }
  {
    HostBlock block(64, false);
    // 7 is neither kSample32 nor kSample64, so the type of the buffers is unknown and no frame may
    // be rendered.
    block.data.symbolicSampleSize = 7;
    const int rendered = plugin->renderedFrames;
    EXPECT_EQ(plugin->process(block.data), kResultOk);
    EXPECT_EQ(plugin->renderedFrames, rendered);
  }
  {
    HostBlock block(64, false);
    block.data.inputParameterChanges = nullptr;
    block.data.inputEvents = nullptr;
    block.data.outputEvents = nullptr;
    block.Change(100000, 1.0);
    EXPECT_EQ(plugin->process(block.data), kResultOk);
  }
  plugkit::StateChunk after;
  ASSERT_TRUE(plugin->SaveState(after));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.Bytes()), static_cast<std::size_t>(after.Size())), expected);
}

// Uses 64-bit samples, and the parameter change and the audio arrive in the same block, so the
// bypass has to take effect at once.
TEST(ProcessBypass, AnEffectsBypassPassesItsInputsThrough) {
  IPtr<Vst3TestPlugin> plugin = Steinberg::owned(
      new Vst3TestPlugin(Vst3TestPlugin::Config(plugkit::PluginKind::Effect, "2-2", false, false)));
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample64, 64, 48000.0};
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  plugin->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true);
  plugin->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
  HostBlock block(64, true, 2, 2);
  // A ramp gives each frame its own value, so shifted or repeated frames would show in the
  // comparison.
  for (int i = 0; i < 64; ++i) block.in64[0][i] = block.in64[1][i] = 0.01 * i;
  // 0.7 is not a whole step of the switch and has to count as on.
  block.Change(65536, 0.7);
  plugin->process(block.data);
  EXPECT_TRUE(plugin->isBypassed);
  EXPECT_EQ(block.out64[0], block.in64[0]);
  const int rendered = plugin->renderedFrames;
  // While bypassed the plug-in's own rendering is not called at all; the output comes straight
  // from the input.
  EXPECT_EQ(rendered, 0);
  plugin->terminate();
}

TEST(ProcessMidiOut, AnInstrumentWithoutMidiOutputQueuesNothing) {
  IPtr<Orrinvale> plugin = Steinberg::owned(new Orrinvale(plugkit::InstanceContext{}));
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 128, 48000.0};
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  plugin->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
  // Twenty rounds would add up to 200 notes and 20 controller changes if the plug-in queued them,
  // so a queue that grows without an output to empty it would show here.
  for (int round = 0; round < 20; ++round) {
    HostBlock block(128, false);
    for (int n = 0; n < 10; ++n) block.Note(true, 0, 40 + n, 0.5f, n);
    block.Change(65545, 0.5);
    plugin->process(block.data);
    EXPECT_EQ(block.outputEvents.getEventCount(), 0);
  }
  EXPECT_EQ(plugin->midiOutQueue.PendingCount(), 0);
  plugin->terminate();
}

TEST(ProcessMidiOut, AMidiEffectSendsItsMidiAndTheViewsSysEx) {
  // The empty layout string gives the plug-in no audio channels, and the block below has none
  // either, so only events pass through it.
  IPtr<Vst3TestPlugin> plugin = MakePlugin(true, plugkit::PluginKind::MidiEffect, "");
  ASSERT_EQ(plugin->initialize(nullptr), kResultOk);
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 64, 48000.0};
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  HostBlock block(64, false, 0);
  block.Note(true, 3, 60, 1.0f, 2);
  block.Note(false, 3, 60, 0.0f, 9);
  block.Change(65667, 1.0, 4);
  block.Change(65545, 0.5, 1);
  block.Change(65666, 0.5, 3);
  const std::uint8_t first[] = {0xF0, 0x7E, 0x01, 0xF7};
  const std::uint8_t second[] = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
  // The offsets 0 and 5 given here come back as the sample offsets of the two data events.
  plugin->sysexRingFromView.Push(0, sizeof first, first);
  plugin->sysexRingFromView.Push(5, sizeof second, second);
  plugin->process(block.data);
  std::vector<std::string> sent;
  for (int i = 0; i < block.outputEvents.getEventCount(); ++i) {
    Event e{};
    block.outputEvents.getEvent(i, e);
    char text[64];
    if (e.type == Event::kNoteOnEvent) {
      // Velocity is turned back from MIDI to a fraction: 127 / 127 prints as 1.000.
      std::snprintf(text, sizeof text, "on %d %d %.3f @%d", e.noteOn.channel, e.noteOn.pitch, e.noteOn.velocity, e.sampleOffset);
    } else if (e.type == Event::kNoteOffEvent) {
      std::snprintf(text, sizeof text, "off %d %d @%d", e.noteOff.channel, e.noteOff.pitch, e.sampleOffset);
    } else if (e.type == Event::kLegacyMIDICCOutEvent) {
      std::snprintf(text, sizeof text, "cc %d %d %d %d @%d", e.midiCCOut.controlNumber, e.midiCCOut.channel,
                    e.midiCCOut.value, e.midiCCOut.value2, e.sampleOffset);
    } else if (e.type == Event::kDataEvent) {
      // Prints the second and the last byte, enough to tell the two messages apart and to see that
      // each is complete. The event holds a pointer to its bytes and not a copy, so they are read
      // while the plug-in still exists.
      std::snprintf(text, sizeof text, "sysex %u %02X%02X @%d", e.data.size, e.data.bytes[1], e.data.bytes[e.data.size - 1],
                    e.sampleOffset);
    } else {
      // An unexpected event type becomes its own line, so it fails the comparison instead of being
      // skipped.
      std::snprintf(text, sizeof text, "type %d", e.type);
    }
    sent.emplace_back(text);
  }
  // Short messages are sorted by offset, though they were added in another order, and SysEx
  // follows as a group of its own, starting again at 0. Controller numbers 128 and 129 are the
  // SDK's codes for aftertouch and pitch bend; the latter uses both values, 127 and 127.
  EXPECT_EQ(sent, (std::vector<std::string>{"cc 7 0 63 0 @1", "on 3 60 1.000 @2", "cc 128 0 63 0 @3",
                                            "cc 129 0 127 127 @4", "off 3 60 @9", "sysex 4 7EF7 @0",
                                            "sysex 5 43F7 @5"}));
  EXPECT_EQ(plugin->midiOutQueue.PendingCount(), 0);
  plugin->terminate();
}

TEST(ReadProcessContext, TheKeptContextFillsTheTransport) {
  IPtr<Vst3TestPlugin> plugin = MakePlugin();
  ProcessContext context{};
  // The flags that mark the bar position, the cycle range and the time signature as valid are not
  // set, and those fields are still expected in the transport.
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
  // The transport was just reset, so the tempo and meter can only come from the context kept by
  // the call before.
  plugin->ReadProcessContext(nullptr);
  EXPECT_EQ(plugin->transport.bpm, 96.0);
  EXPECT_EQ(plugin->transport.meterTop, 7);

  // With the other flags gone the play position becomes -1, although projectTimeSamples still
  // holds 48000, and playing and looping go back to false.
  context.state = ProcessContext::kTempoValid;
  plugin->ReadProcessContext(&context);
  EXPECT_EQ(plugin->transport.sampleTime, -1.0);
  EXPECT_FALSE(plugin->transport.isPlaying);
  EXPECT_FALSE(plugin->transport.isLooping);
}

}  // namespace
