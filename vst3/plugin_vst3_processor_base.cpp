/*
 * Translates between a VST3 process call and the shared audio step, and turns channel layouts into
 * VST3 buses. The host's context, parameter queues and events are read into the transport and
 * HostEvents, DescribeHostBlock lays the host's buffers out as HostBus records, and
 * WriteOutputEvents sends back what EmitMidi queued and what the view left in its SysEx ring. The
 * HostBus vectors and SysEx records are sized before processing and reused, so a described block
 * points into this object and holds only until the next DescribeHostBlock.
 */
#include "vst3/plugin_vst3_processor_base.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/change_origin.h"
#include "core/host_code.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "vst3/speaker_arrangement.h"
#include "vst3/vst3_param_ids.h"
#include "vst3/vst3_text.h"

namespace plugkit {
namespace {

using Steinberg::int32;
using Steinberg::kResultTrue;
using Steinberg::Vst::Event;

// A 7-bit MIDI data byte from trunc(value x 127) of a 0..1 value, computed
// in the value's own precision; values outside the range, and NaN, are kept
// within 0..127.
template <typename T>
std::uint8_t DataByteFromUnit(T value) {
  // 0.5 gives 63, as 63.5 is cut. NaN fails the comparison below and becomes 0; the range is
  // settled before the cast because converting an out-of-range floating value to an integer is
  // undefined.
  const T scaled = std::trunc(value * T(127));
  return scaled > T(0) ? static_cast<std::uint8_t>(std::min(scaled, T(127))) : 0;
}

// Needed before a channel is or-ed into a status byte: channel 16 in a note-off would give 0x80 |
// 0x10 = 0x90, a note-on for channel 0.
bool IsChannelAndPitch(int channel, int pitch) { return channel >= 0 && channel < 16 && pitch >= 0 && pitch < 128; }

}  // namespace

// The base class is built first, so MaxChannelsOnBus can already be asked here. With 2 channels on
// the widest bus, the side chain starts at slot 2.
PluginVST3ProcessorBase::PluginVST3ProcessorBase(const PluginConfig& config, PluginAPIBase* pluginFace)
    : PluginProcessor(config), sideChainStart(MaxChannelsOnBus()), plugin(pluginFace) {
  for (ChannelSlot& slot : inputChannels) slot.isConnected = true;
  for (ChannelSlot& slot : outputChannels) slot.isConnected = true;
  if (InputSlotCount() > 0) {
    latencyLine = std::make_unique<LatencyLine>(latencyFrames, InputSlotCount(), OutputSlotCount());
  }
  AdoptBlockSize(512);
  // DescribeHostBlock cuts the host's bus count to these sizes instead of growing the vectors on
  // the audio thread.
  hostInputs_.resize(static_cast<std::size_t>(MostBuses(BusDirection::Input)));
  // One more for a MIDI effect's dummy output.
  hostOutputs_.resize(static_cast<std::size_t>(MostBuses(BusDirection::Output)) + 1);
}

PluginVST3ProcessorBase::~PluginVST3ProcessorBase() = default;

void PluginVST3ProcessorBase::AddAudioBuses(Steinberg::Vst::SingleComponentEffect& busOwner, BusDirection direction,
                                            const IoLayout& layout) {
  const std::vector<BusSpec>& buses = direction == BusDirection::Input ? layout.inputs : layout.outputs;
  const int busCount = static_cast<int>(buses.size());
  for (int i = 0; i < busCount; ++i) {
    std::string name;
    DescribeBus(direction, i, busCount, name);
    Steinberg::Vst::String128 title;
    Utf8ToString128(name, title);
    const Steinberg::Vst::SpeakerArrangement arrangement = SpeakerArrangementForChannels(direction, i, layout);
    // Buses after the first stay off until the host activates them; DescribeHostBlock looks at
    // that state before it binds them.
    const Steinberg::Vst::BusType type = i == 0 ? Steinberg::Vst::kMain : Steinberg::Vst::kAux;
    const int32 flags = i == 0 ? Steinberg::Vst::BusInfo::kDefaultActive : 0;
    if (direction == BusDirection::Input) {
      busOwner.addAudioInput(title, arrangement, type, flags);
    } else {
      busOwner.addAudioOutput(title, arrangement, type, flags);
    }
  }
}

void PluginVST3ProcessorBase::CreateBuses(Steinberg::Vst::SingleComponentEffect& busOwner) {
  if (!ioLayouts.empty()) {
    // The most inputs and the most outputs may come from different layouts, so each direction is
    // looked up by itself. The resulting pair need not exist as one layout.
    int inputLayout = 0;
    int outputLayout = 0;
    MostBuses(BusDirection::Input, &inputLayout);
    MostBuses(BusDirection::Output, &outputLayout);
    AddAudioBuses(busOwner, BusDirection::Input, ioLayouts[static_cast<std::size_t>(inputLayout)]);
    AddAudioBuses(busOwner, BusDirection::Output, ioLayouts[static_cast<std::size_t>(outputLayout)]);
  }
  if (pluginKind == PluginKind::MidiEffect && MostBuses(BusDirection::Output) == 0) {
    busOwner.addAudioOutput(u"Dummy Output", Steinberg::Vst::SpeakerArr::kEmpty, Steinberg::Vst::kMain, 0);
  }
  if (receivesMidi) busOwner.addEventInput(u"MIDI Input", 1);
  if (sendsMidi) busOwner.addEventOutput(u"MIDI Output", 1);
}

bool PluginVST3ProcessorBase::ApplyBusArrangements(Steinberg::Vst::SingleComponentEffect& busOwner,
                                                   const Steinberg::Vst::SpeakerArrangement* inputs,
                                                   int32 inputCount,
                                                   const Steinberg::Vst::SpeakerArrangement* outputs,
                                                   int32 outputCount) {
  if (plugin->hostCode == HostCode::Mixbus || plugin->hostCode == HostCode::Ardour) return true;
  // The slots go back to their work buffers before the proposal is checked, so a refused one
  // leaves them there too.
  for (ChannelSlot& slot : inputChannels) {
    slot.isConnected = false;
    *slot.bufferRef = slot.workBuffer.data();
  }
  for (ChannelSlot& slot : outputChannels) {
    slot.isConnected = false;
    *slot.bufferRef = slot.workBuffer.data();
  }
  if (inputCount < 0 || outputCount < 0 || (inputCount > 0 && inputs == nullptr) ||
      (outputCount > 0 && outputs == nullptr)) {
    return false;
  }
  if (inputCount > MostBuses(BusDirection::Input) || outputCount > MostBuses(BusDirection::Output)) return false;
  const auto channelCounts = [](const Steinberg::Vst::SpeakerArrangement* arrangements, int32 count) {
    std::vector<int> counts;
    // An arrangement has one bit per speaker, so the set bits are the channel count: stereo, left
    // and right, gives 2. Arrangements with equal counts are the same proposal here.
    for (int32 i = 0; i < count; ++i) counts.push_back(std::popcount(static_cast<std::uint64_t>(arrangements[i])));
    return counts;
  };
  const int layoutIdx = FindIoLayout(channelCounts(inputs, inputCount), channelCounts(outputs, outputCount));
  if (layoutIdx < 0) return false;
  // Reached only with a matching layout, so a refusal leaves the buses alone. The old buses go
  // first because the add calls append. The new ones carry the arrangements chosen for their
  // channel counts, which may differ from those proposed.
  busOwner.removeAudioBusses();
  AddAudioBuses(busOwner, BusDirection::Input, ioLayouts[static_cast<std::size_t>(layoutIdx)]);
  AddAudioBuses(busOwner, BusDirection::Output, ioLayouts[static_cast<std::size_t>(layoutIdx)]);
  return true;
}

void PluginVST3ProcessorBase::ReadProcessContext(const Steinberg::Vst::ProcessContext* context) {
  using Steinberg::Vst::ProcessContext;
  // Without a context the previous one is used again, and before the first it is all zeros.
  if (context != nullptr) processContext = *context;
  transport.bpm = processContext.tempo;
  transport.sampleTime = (processContext.state & ProcessContext::kProjectTimeMusicValid) != 0
                             ? static_cast<double>(processContext.projectTimeSamples)
                             : -1.0;
  transport.beatTime = processContext.projectTimeMusic;
  transport.barStartBeat = processContext.barPositionMusic;
  transport.loopStartBeat = processContext.cycleStartMusic;
  transport.loopEndBeat = processContext.cycleEndMusic;
  transport.meterTop = processContext.timeSigNumerator;
  transport.meterBottom = processContext.timeSigDenominator;
  transport.isPlaying = (processContext.state & ProcessContext::kPlaying) != 0;
  transport.isLooping = (processContext.state & ProcessContext::kCycleActive) != 0;
}

void PluginVST3ProcessorBase::ReadParameterChanges(Steinberg::Vst::IParameterChanges* changes, HostEvents& events) {
  if (changes == nullptr) return;
  const int32 queueCount = changes->getParameterCount();
  for (int32 q = 0; q < queueCount; ++q) {
    Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(q);
    if (queue == nullptr) continue;
    const int32 points = queue->getPointCount();
    // With points at offsets 0, 64 and 128, only the value at 128 is used. The count is tested
    // first so that an empty queue is not asked for point -1.
    int32 sampleOffset = 0;
    Steinberg::Vst::ParamValue value = 0.0;
    if (points < 1 || queue->getPoint(points - 1, sampleOffset, value) != kResultTrue) continue;
    if (!std::isfinite(value)) continue;
    const Steinberg::Vst::ParamID id = queue->getParameterId();
    // Ids below the bypass id are the plug-in's own parameter indices, those from
    // kVST3MidiCCParamBase up are MIDI parameters, and ids between the two are dropped. Exactly
    // 0.5 leaves bypass off.
    if (id == kVST3BypassParamId) {
      isBypassed = value > 0.5;
    } else if (id < kVST3BypassParamId) {
      events.ParamValue(static_cast<int>(id), value, true, sampleOffset);
    } else if (id >= kVST3MidiCCParamBase) {
      ReadMidiParameter(id, sampleOffset, value, events);
    }
  }
}

void PluginVST3ProcessorBase::ReadMidiParameter(std::uint32_t id, int sampleOffset, double value,
                                                HostEvents& events) {
  // The ids run channel by channel: base + kVST3MidiParamsPerChannel + 7 is index 7 of channel 1.
  // The subtraction is unsigned, so id must not be below the base, which ReadParameterChanges has
  // checked.
  const std::uint32_t k = (id - kVST3MidiCCParamBase) % kVST3MidiParamsPerChannel;
  const std::uint32_t channel = (id - kVST3MidiCCParamBase) / kVST3MidiParamsPerChannel;
  if (channel > 15) return;
  MidiMessage message;
  message.sampleOffset = sampleOffset;
  if (k == kVST3MidiAftertouchIndex) {
    message.status = static_cast<std::uint8_t>(0xD0 | channel);
    message.data1 = DataByteFromUnit(value);
  } else if (k == kVST3MidiPitchBendIndex) {
    // Maps 0..1 to 14 bits with 0.5 at the centre, 8192. A value of 1 gives 16384, one too many,
    // hence the cut to 16383. The low seven bits go into data1: 8192 becomes 0 and 64, 16383
    // becomes 127 and 127.
    const double bend = 8192.0 + std::trunc(8192.0 * (2.0 * std::clamp(value, 0.0, 1.0) - 1.0));
    const int clamped = static_cast<int>(std::min(bend, 16383.0));
    message.status = static_cast<std::uint8_t>(0xE0 | channel);
    message.data1 = static_cast<std::uint8_t>(clamped & 0x7F);
    message.data2 = static_cast<std::uint8_t>(clamped >> 7);
  } else {
    message.status = static_cast<std::uint8_t>(0xB0 | channel);
    message.data1 = static_cast<std::uint8_t>(k);
    message.data2 = DataByteFromUnit(value);
  }
  events.Midi(message);
}

void PluginVST3ProcessorBase::ReadInputEvents(Steinberg::Vst::IEventList* events, HostEvents& hostEvents) {
  const int32 eventCount = events != nullptr ? events->getEventCount() : 0;
  for (int32 i = 0; i < eventCount; ++i) {
    Event event{};
    if (events->getEvent(i, event) != kResultTrue) continue;
    MidiMessage message;
    message.sampleOffset = event.sampleOffset;
    // A break leads to the Midi call below the switch. A continue moves on to the next event: for
    // one out of range, of another type, or already handled as SysEx.
    switch (event.type) {
      case Event::kNoteOnEvent:
        if (!IsChannelAndPitch(event.noteOn.channel, event.noteOn.pitch)) continue;
        message.status = static_cast<std::uint8_t>(0x90 | event.noteOn.channel);
        message.data1 = static_cast<std::uint8_t>(event.noteOn.pitch);
        message.data2 = DataByteFromUnit(event.noteOn.velocity);
        break;
      case Event::kNoteOffEvent:
        if (!IsChannelAndPitch(event.noteOff.channel, event.noteOff.pitch)) continue;
        message.status = static_cast<std::uint8_t>(0x80 | event.noteOff.channel);
        // data2 keeps its default, so the host's release velocity is not passed on.
        message.data1 = static_cast<std::uint8_t>(event.noteOff.pitch);
        break;
      case Event::kPolyPressureEvent:
        if (!IsChannelAndPitch(event.polyPressure.channel, event.polyPressure.pitch)) continue;
        message.status = static_cast<std::uint8_t>(0xA0 | event.polyPressure.channel);
        message.data1 = static_cast<std::uint8_t>(event.polyPressure.pitch);
        message.data2 = DataByteFromUnit(static_cast<double>(event.polyPressure.pressure));
        break;
      case Event::kDataEvent:
        // The size is unsigned in VST3 but signed in SysExMessage, where a larger one would turn
        // negative. The message carries the host's own pointer; no bytes are copied here.
        if (event.data.bytes != nullptr && event.data.size <= static_cast<Steinberg::uint32>(INT32_MAX)) {
          hostEvents.SysEx(
              SysExMessage{event.sampleOffset, static_cast<std::int32_t>(event.data.size), event.data.bytes});
        }
        continue;
      default:
        continue;
    }
    hostEvents.Midi(message);
  }
}

bool PluginVST3ProcessorBase::DescribeHostBlock(const Steinberg::Vst::ProcessData& data,
                                                const Steinberg::Vst::BusList& audioInputs,
                                                const Steinberg::Vst::BusList& audioOutputs, HostAudioBlock& block) {
  const bool is64 = data.symbolicSampleSize == Steinberg::Vst::kSample64;
  if (!is64 && data.symbolicSampleSize != Steinberg::Vst::kSample32) return false;
  // VST3 keeps the 32-bit and 64-bit channel pointers in one union, so only the one matching the
  // block's sample size is read and the other is set to null.
  const auto describe = [is64](const Steinberg::Vst::AudioBusBuffers& buffers, int firstSlot, bool active) {
    HostBus bus;
    bus.channelCount = std::max<int32>(buffers.numChannels, 0);
    bus.channels32 = is64 ? nullptr : buffers.channelBuffers32;
    bus.channels64 = is64 ? buffers.channelBuffers64 : nullptr;
    bus.firstSlot = firstSlot;
    bus.active = active;
    return bus;
  };
  const auto wrapperBusActive = [](const Steinberg::Vst::BusList& buses, std::size_t i) {
    return i < buses.size() && buses[i]->isActive();
  };

  int inputs = 0;
  if (data.inputs != nullptr && data.numInputs > 0) {
    inputs = std::min<int>(data.numInputs, static_cast<int>(hostInputs_.size()));
    for (int i = 0; i < inputs; ++i) {
      // Bus 0 always; a second bus is the side chain, bound while active;
      // no further bus is bound.
      const bool sideChain = i == 1 && sideChainStart > 0 && wrapperBusActive(audioInputs, 1);
      // Bus 0 is bound whatever its active state. With sideChainStart 2 the side chain begins at
      // slot 2 even when the main bus is mono, so its place does not move with the arrangement.
      hostInputs_[static_cast<std::size_t>(i)] = describe(data.inputs[i], i == 0 ? 0 : sideChainStart, i == 0 || sideChain);
    }
  }
  int outputs = 0;
  if (data.outputs != nullptr && data.numOutputs > 0) {
    outputs = std::min<int>(data.numOutputs, static_cast<int>(hostOutputs_.size()));
    int slot = 0;
    for (int i = 0; i < outputs; ++i) {
      hostOutputs_[static_cast<std::size_t>(i)] =
          describe(data.outputs[i], slot, wrapperBusActive(audioOutputs, static_cast<std::size_t>(i)));
      // An inactive bus still takes up its slots, so later buses keep their place: buses of 2, 2
      // and 1 channels start at slots 0, 2 and 4 whether the second is on or off.
      slot += hostOutputs_[static_cast<std::size_t>(i)].channelCount;
    }
  }
  block = HostAudioBlock{std::max<int32>(data.numSamples, 0), is64 ? SampleSize::Float64 : SampleSize::Float32,
                         hostInputs_.data(),                inputs,
                         hostOutputs_.data(),               outputs};
  return true;
}

void PluginVST3ProcessorBase::WriteOutputEvents(Steinberg::Vst::IEventList* events, int nFrames) {
  if (events != nullptr) {
    // Next leaves the message in the queue and Take removes it, so the pointer has to be used
    // before Take. Without an event list the messages are not taken, but the queue still advances
    // below.
    while (const MidiMessage* message = midiOutQueue.Next()) {
      Event event{};
      event.busIndex = 0;
      event.sampleOffset = message->sampleOffset;
      const auto channel = static_cast<std::int16_t>(message->status & 0x0F);
      // Messages other than notes go out as legacy controller events, with value2 for a second
      // data byte: a centred pitch bend is sent as 0 and 64.
      const auto midiCC = [&](std::uint8_t controller, std::uint8_t value, std::uint8_t value2) {
        event.type = Event::kLegacyMIDICCOutEvent;
        event.midiCCOut.controlNumber = controller;
        event.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
        event.midiCCOut.value = static_cast<Steinberg::int8>(value);
        event.midiCCOut.value2 = static_cast<Steinberg::int8>(value2);
      };
      bool known = true;
      switch (message->status & 0xF0) {
        case 0x90:
          event.type = Event::kNoteOnEvent;
          event.noteOn.channel = channel;
          event.noteOn.pitch = message->data1;
          event.noteOn.velocity = static_cast<float>(message->data2) / 127.0f;
          event.noteOn.noteId = -1;
          break;
        case 0x80:
          event.type = Event::kNoteOffEvent;
          event.noteOff.channel = channel;
          event.noteOff.pitch = message->data1;
          event.noteOff.velocity = static_cast<float>(message->data2) / 127.0f;
          event.noteOff.noteId = -1;
          break;
        case 0xA0: midiCC(Steinberg::Vst::kCtrlPolyPressure, message->data1, message->data2); break;
        case 0xD0: midiCC(Steinberg::Vst::kAfterTouch, message->data1, message->data2); break;
        case 0xC0: midiCC(Steinberg::Vst::kCtrlProgramChange, message->data1, 0); break;
        case 0xB0: midiCC(message->data1, message->data2, 0); break;
        case 0xE0: midiCC(Steinberg::Vst::kPitchBend, message->data1, message->data2); break;
        // A status without a case, such as a system message, sends nothing but is still taken
        // below; otherwise the loop would meet the same message for ever.
        default: known = false; break;
      }
      if (known) events->addEvent(event);
      midiOutQueue.Take();
    }
  }
  midiOutQueue.Advance(nFrames);
  // The host reads the bytes after process returns, so each entry of this
  // block keeps a record of its own; what does not fit waits for the next.
  for (SysExCopy& scratch : sysexOutScratch_) {
    if (!plugin->sysexRingFromView.Pop(scratch)) break;
    // The entry is already popped, so without an event list the view's SysEx is dropped instead of
    // filling the ring.
    if (events == nullptr) continue;
    Event event{};
    event.type = Event::kDataEvent;
    event.sampleOffset = scratch.sampleOffset;
    event.data.type = Steinberg::Vst::DataEvent::kMidiSysEx;
    event.data.size = static_cast<Steinberg::uint32>(scratch.size);
    event.data.bytes = scratch.data;
    events->addEvent(event);
  }
}

bool PluginVST3ProcessorBase::EmitMidi(const MidiMessage& message) {
  // Refusing at capacity keeps Insert within the room the queue was given, as the audio thread
  // must not allocate.
  if (!sendsMidi || midiOutQueue.PendingCount() >= midiOutQueue.Capacity()) return false;
  midiOutQueue.Insert(message);
  return true;
}

}  // namespace plugkit
