/*
 * Translates events between CLAP's records and the framework's messages. Incoming lists pass
 * through HandOver, which checks each record and gives it to the audio step's applier. Outgoing
 * page edits, MIDI and SysEx are drained from their queues into the host's list, with a parameter
 * flush moving only the edits.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "clap/plugin_clap.h"
#include "core/iparam.h"

namespace plugkit {
namespace {

std::uint8_t VelocityByte(double velocity) {
  // Written as a negation so that NaN also gives 0. Above that, 0.5 gives 63.5, rounded to 64, and
  // values over 1 give 127.
  if (!(velocity > 0.0)) return 0;
  return static_cast<std::uint8_t>(std::lround(std::fmin(velocity, 1.0) * 127.0));
}

std::uint32_t EventTime(std::int32_t sampleOffset) {
  return static_cast<std::uint32_t>(sampleOffset < 0 ? 0 : sampleOffset);
}

}  // namespace

void PluginCLAP::ReadInputEvents(const clap_input_events* events) {
  audioStep_.ApplyHostEvents([&](HostEvents& applier) { HandOver(events, applier); });
}

void PluginCLAP::HandOver(const clap_input_events* events, HostEvents& applier) {
  if (events == nullptr || events->size == nullptr || events->get == nullptr) return;
  for (std::uint32_t i = 0; i < events->size(events); ++i) {
    const clap_event_header* header = events->get(events, i);
    // Type numbers have a meaning only within their own space, so the space is checked before the
    // type.
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    // Times past INT32_MAX would turn negative in the cast; they are held at 2147483647.
    const std::int32_t time = static_cast<std::int32_t>(std::min<std::uint32_t>(header->time, INT32_MAX));
    switch (header->type) {
      case CLAP_EVENT_NOTE_ON:
      case CLAP_EVENT_NOTE_OFF: {
        // The size is checked before the cast record is used, as a shorter one would be read past
        // its end; the other cases do the same.
        if (header->size < sizeof(clap_event_note)) break;
        const auto& note = *reinterpret_cast<const clap_event_note*>(header);
        if (note.key < 0 || note.key > 127) break;
        const bool on = header->type == CLAP_EVENT_NOTE_ON;
        const std::uint8_t channel = static_cast<std::uint8_t>(note.channel) & 0x0F;
        // Note on, channel 2, key 60, velocity 0.5 becomes 0x92, 60, 64; a note off carries
        // velocity 0.
        applier.Midi(MidiMessage{time, static_cast<std::uint8_t>((on ? 0x90 : 0x80) | channel),
                                 static_cast<std::uint8_t>(note.key), on ? VelocityByte(note.velocity) : std::uint8_t{0}});
        break;
      }
      case CLAP_EVENT_MIDI: {
        if (header->size < sizeof(clap_event_midi)) break;
        const auto& midi = *reinterpret_cast<const clap_event_midi*>(header);
        applier.Midi(MidiMessage{time, midi.data[0], midi.data[1], midi.data[2]});
        break;
      }
      case CLAP_EVENT_PARAM_VALUE: {
        if (header->size < sizeof(clap_event_param_value)) break;
        const auto& change = *reinterpret_cast<const clap_event_param_value*>(header);
        // Compared unsigned, before the cast to int, so an id above INT32_MAX cannot become a
        // negative index.
        const IParam* param = change.param_id < static_cast<clap_id>(ParamCount())
                                  ? GetParam(static_cast<int>(change.param_id))
                                  : nullptr;
        if (param == nullptr) break;
        applier.ParamValue(static_cast<int>(change.param_id), change.value, param->kind == ParamKind::Double, time);
        break;
      }
      case CLAP_EVENT_MIDI_SYSEX: {
        if (header->size < sizeof(clap_event_midi_sysex)) break;
        const auto& sysex = *reinterpret_cast<const clap_event_midi_sysex*>(header);
        // Longer messages than a SysExCopy holds are dropped whole.
        if (sysex.buffer == nullptr || sysex.size == 0 || sysex.size > SysExCopy::kMaxSize) break;
        applier.SysEx(SysExMessage{time, static_cast<std::int32_t>(sysex.size), sysex.buffer});
        break;
      }
      default:
        break;
    }
  }
}

void PluginCLAP::WriteParamEvents(const clap_output_events& events) {
  HostEditEvent edit;
  while (hostEditQueue.Pop(edit)) {
    if (edit.kind == HostEditEvent::kBeginGesture || edit.kind == HostEditEvent::kEndGesture) {
      clap_event_param_gesture gesture{};
      // Edits carry no offset, so gestures and values go out at time 0, in the order they were
      // queued.
      gesture.header = {sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID,
                        static_cast<std::uint16_t>(edit.kind == HostEditEvent::kBeginGesture
                                                       ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                       : CLAP_EVENT_PARAM_GESTURE_END),
                        0};
      gesture.param_id = static_cast<clap_id>(edit.paramIdx);
      events.try_push(&events, &gesture.header);
      continue;
    }
    clap_event_param_value change{};
    change.header = {sizeof change, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    change.param_id = static_cast<clap_id>(edit.paramIdx);
    change.cookie = nullptr;
    // -1 is CLAP's wildcard: the value holds for the whole parameter, not for one note, port,
    // channel or key.
    change.note_id = -1;
    change.port_index = -1;
    change.channel = -1;
    change.key = -1;
    change.value = edit.value;
    events.try_push(&events, &change.header);
  }
}

void PluginCLAP::WriteOutputEvents(const clap_output_events* events, int nFrames) {
  if (events == nullptr || events->try_push == nullptr) return;
  WriteParamEvents(*events);
  for (;;) {
    const MidiMessage* midi = midiToHost.Next();
    const SysExCopy* sysex = sysexToHost.Next();
    // An empty queue counts as nFrames, so it loses to any due entry. With 64 frames, MIDI at 10
    // and SysEx at 10, both are due and the SysEx goes first.
    const std::int32_t m = midi != nullptr ? midi->sampleOffset : nFrames;
    const std::int32_t s = sysex != nullptr ? sysex->sampleOffset : nFrames;
    if ((midi == nullptr && sysex == nullptr) || std::min(m, s) >= nFrames) break;
    if (sysex != nullptr && s <= m) {
      clap_event_midi_sysex event{};
      event.header = {sizeof event, EventTime(s), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
      event.port_index = 0;
      event.buffer = sysex->data;
      event.size = static_cast<std::uint32_t>(sysex->size);
      events->try_push(events, &event.header);
      // Taken only after the push, because event.buffer points into the queue's entry.
      sysexToHost.Take();
      continue;
    }
    // Here midi is not null: with none waiting, m is nFrames and a due SysEx took the branch
    // above.
    const std::uint8_t kind = midi->status & 0xF0;
    if (kind == 0x90 || kind == 0x80) {
      clap_event_note note{};
      note.header = {sizeof note, EventTime(m), CLAP_CORE_EVENT_SPACE_ID,
                     static_cast<std::uint16_t>(kind == 0x90 ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
      note.note_id = -1;
      note.port_index = 0;
      note.channel = static_cast<std::int16_t>(midi->status & 0x0F);
      note.key = midi->data1;
      note.velocity = midi->data2 / 127.0;
      events->try_push(events, &note.header);
    } else {
      clap_event_midi event{};
      event.header = {sizeof event, EventTime(m), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
      event.port_index = 0;
      event.data[0] = midi->status;
      event.data[1] = midi->data1;
      event.data[2] = midi->data2;
      events->try_push(events, &event.header);
    }
    midiToHost.Take();
  }
  // Runs once the due entries are gone. What stays is then measured from the next block: an offset
  // of 700 after 512 frames comes due at 188.
  midiToHost.Advance(nFrames);
  sysexToHost.Advance(nFrames);
}

void PluginCLAP::ParamsFlush(const clap_input_events* in, const clap_output_events& out) {
  // Queued MIDI and SysEx stay put in a flush; they need a block length and go out through
  // WriteOutputEvents.
  ReadInputEvents(in);
  WriteParamEvents(out);
}

}  // namespace plugkit
