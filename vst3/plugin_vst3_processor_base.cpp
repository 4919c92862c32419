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
  const T scaled = std::trunc(value * T(127));
  return scaled > T(0) ? static_cast<std::uint8_t>(std::min(scaled, T(127))) : 0;
}

bool IsChannelAndPitch(int channel, int pitch) { return channel >= 0 && channel < 16 && pitch >= 0 && pitch < 128; }

}  // namespace

PluginVST3ProcessorBase::PluginVST3ProcessorBase(const PluginConfig& config, PluginAPIBase* pluginFace)
    : PluginProcessor(config), sideChainStart(MaxChannelsOnBus()), plugin(pluginFace) {
  for (ChannelSlot& slot : inputChannels) slot.isConnected = true;
  for (ChannelSlot& slot : outputChannels) slot.isConnected = true;
  if (InputSlotCount() > 0) {
    latencyLine = std::make_unique<LatencyLine>(latencyFrames, InputSlotCount(), OutputSlotCount());
  }
  AdoptBlockSize(512);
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
    for (int32 i = 0; i < count; ++i) counts.push_back(std::popcount(static_cast<std::uint64_t>(arrangements[i])));
    return counts;
  };
  const int layoutIdx = FindIoLayout(channelCounts(inputs, inputCount), channelCounts(outputs, outputCount));
  if (layoutIdx < 0) return false;
  busOwner.removeAudioBusses();
  AddAudioBuses(busOwner, BusDirection::Input, ioLayouts[static_cast<std::size_t>(layoutIdx)]);
  AddAudioBuses(busOwner, BusDirection::Output, ioLayouts[static_cast<std::size_t>(layoutIdx)]);
  return true;
}

void PluginVST3ProcessorBase::ReadProcessContext(const Steinberg::Vst::ProcessContext* context) {
  using Steinberg::Vst::ProcessContext;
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

void PluginVST3ProcessorBase::ReadParameterChanges(Steinberg::Vst::IParameterChanges* changes) {
  if (changes == nullptr) return;
  const int32 queueCount = changes->getParameterCount();
  for (int32 q = 0; q < queueCount; ++q) {
    Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(q);
    if (queue == nullptr) continue;
    const int32 points = queue->getPointCount();
    int32 sampleOffset = 0;
    Steinberg::Vst::ParamValue value = 0.0;
    if (points < 1 || queue->getPoint(points - 1, sampleOffset, value) != kResultTrue) continue;
    if (!std::isfinite(value)) continue;
    const Steinberg::Vst::ParamID id = queue->getParameterId();
    if (id == kVST3BypassParamId) {
      isBypassed = value > 0.5;
    } else if (id < kVST3BypassParamId) {
      IParam* param = plugin->GetParam(static_cast<int>(id));
      if (param == nullptr) continue;
      param->Store(param->Denormalize(value));
      plugin->OnParamChange(static_cast<int>(id), ChangeOrigin::Host, sampleOffset);
    } else if (id >= kVST3MidiCCParamBase) {
      ReadMidiParameter(id, sampleOffset, value);
    }
  }
}

void PluginVST3ProcessorBase::ReadMidiParameter(std::uint32_t id, int sampleOffset, double value) {
  const std::uint32_t k = (id - kVST3MidiCCParamBase) % kVST3MidiParamsPerChannel;
  const std::uint32_t channel = (id - kVST3MidiCCParamBase) / kVST3MidiParamsPerChannel;
  if (channel > 15) return;
  MidiMessage message;
  message.sampleOffset = sampleOffset;
  if (k == kVST3MidiAftertouchIndex) {
    message.status = static_cast<std::uint8_t>(0xD0 | channel);
    message.data1 = DataByteFromUnit(value);
  } else if (k == kVST3MidiPitchBendIndex) {
    const int bend = std::clamp(8192 + static_cast<int>(std::trunc(8192.0 * std::clamp(2.0 * value - 1.0, -1.0, 1.0))),
                                0, 16383);
    message.status = static_cast<std::uint8_t>(0xE0 | channel);
    message.data1 = static_cast<std::uint8_t>(bend & 0x7F);
    message.data2 = static_cast<std::uint8_t>(bend >> 7);
  } else {
    message.status = static_cast<std::uint8_t>(0xB0 | channel);
    message.data1 = static_cast<std::uint8_t>(k);
    message.data2 = DataByteFromUnit(value);
  }
  plugin->midiRingToView.Push(message);
  ConsumeMidi(message);
}

void PluginVST3ProcessorBase::ReadInputEvents(Steinberg::Vst::IEventList* events) {
  const int32 eventCount = events != nullptr ? events->getEventCount() : 0;
  for (int32 i = 0; i < eventCount; ++i) {
    Event event{};
    if (events->getEvent(i, event) != kResultTrue) continue;
    MidiMessage message;
    message.sampleOffset = event.sampleOffset;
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
        message.data1 = static_cast<std::uint8_t>(event.noteOff.pitch);
        break;
      case Event::kPolyPressureEvent:
        if (!IsChannelAndPitch(event.polyPressure.channel, event.polyPressure.pitch)) continue;
        message.status = static_cast<std::uint8_t>(0xA0 | event.polyPressure.channel);
        message.data1 = static_cast<std::uint8_t>(event.polyPressure.pitch);
        message.data2 = DataByteFromUnit(static_cast<double>(event.polyPressure.pressure));
        break;
      case Event::kDataEvent:
        if (event.data.bytes != nullptr && event.data.size <= static_cast<Steinberg::uint32>(INT32_MAX)) {
          ConsumeSysEx(SysExMessage{event.sampleOffset, static_cast<std::int32_t>(event.data.size), event.data.bytes});
        }
        continue;
      default:
        continue;
    }
    ConsumeMidi(message);
    plugin->midiRingToView.Push(message);
  }
  MidiMessage fromView;
  while (plugin->midiRingFromView.Pop(fromView)) ConsumeMidi(fromView);
}

void PluginVST3ProcessorBase::WriteOutputEvents(Steinberg::Vst::IEventList* events, int nFrames) {
  if (events != nullptr) {
    while (const MidiMessage* message = midiOutQueue.Next()) {
      Event event{};
      event.busIndex = 0;
      event.sampleOffset = message->sampleOffset;
      const auto channel = static_cast<std::int16_t>(message->status & 0x0F);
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
  if (!sendsMidi || midiOutQueue.PendingCount() >= midiOutQueue.Capacity()) return false;
  midiOutQueue.Insert(message);
  return true;
}

}  // namespace plugkit
