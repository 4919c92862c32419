/*
 * Queues what the plug-in sends back to its host: parameter gestures and values, MIDI and SysEx.
 * Each parameter event is pushed before RequestParamFlush, so it is already queued when the flush
 * is asked for. MIDI and SysEx go into queues of their own without such a request.
 */
#include <cstring>

#include "clap/plugin_clap.h"
#include "core/iparam.h"

namespace plugkit {

void PluginCLAP::BeginHostEdit(int paramIdx) {
  hostEditQueue.Push(HostEditEvent{HostEditEvent::kBeginGesture, paramIdx, 0.0});
  RequestParamFlush();
}

void PluginCLAP::ReportParamToHost(int paramIdx, double normalizedValue) {
  const IParam* param = GetParam(paramIdx);
  if (param == nullptr) return;
  // Double parameters travel normalized, matching the 0 to 1 range ParamsGetInfo declares; other
  // kinds travel as plain values.
  const double value = param->kind == ParamKind::Double ? normalizedValue : param->Denormalize(normalizedValue);
  hostEditQueue.Push(HostEditEvent{HostEditEvent::kValue, paramIdx, value});
  RequestParamFlush();
}

void PluginCLAP::EndHostEdit(int paramIdx) {
  hostEditQueue.Push(HostEditEvent{HostEditEvent::kEndGesture, paramIdx, 0.0});
  RequestParamFlush();
}

bool PluginCLAP::EmitMidi(const MidiMessage& message) {
  // Without a MIDI output there is no port to send on.
  if (!sendsMidi) return false;
  midiToHost.Insert(message);
  return true;
}

bool PluginCLAP::EmitSysEx(const SysExMessage& message) {
  // A message too long for the fixed buffer is refused whole, not cut.
  if (!sendsMidi || message.size < 0 || message.size > SysExCopy::kMaxSize) return false;
  SysExCopy copy;
  copy.sampleOffset = message.sampleOffset;
  copy.size = message.size;
  if (message.data != nullptr && message.size > 0) std::memcpy(copy.data, message.data, message.size);
  sysexToHost.Insert(copy);
  return true;
}

}  // namespace plugkit
