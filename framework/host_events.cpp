/*
 * Hands each host event to the plug-in's audio side and, where the rules allow, to the "ToView"
 * rings that ServiceTimer later drains on the UI thread.
 */
#include "framework/host_events.h"

#include <cmath>

#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"

namespace plugkit {

HostEvents::HostEvents(PluginAPIBase& plugin, PluginProcessor& processor, const AudioStepRules& rules)
    : plugin_(plugin), processor_(processor), rules_(rules) {}

void HostEvents::ParamValue(int paramIdx, double value, bool normalized, int sampleOffset) {
  IParam* param = plugin_.GetParam(paramIdx);
  if (param == nullptr || !std::isfinite(value)) return;
  if (normalized) {
    param->StoreNormalized(value);
  } else {
    param->Store(value);
  }
  // Passes the value unconverted with its flag, because QueueParamForView denormalizes it;
  // converting here too would do so twice.
  if (rules_.hostParamsToView) plugin_.QueueParamForView(paramIdx, value, normalized);
  // Comes after the store, so a handler reading the parameter finds the new value.
  plugin_.OnParamChange(paramIdx, ChangeOrigin::Host, sampleOffset);
}

void HostEvents::Midi(const MidiMessage& message) {
  processor_.ConsumeMidi(message);
  plugin_.midiRingToView.Push(message);
}

void HostEvents::SysEx(const SysExMessage& message) {
  processor_.ConsumeSysEx(message);
  if (rules_.hostSysExToView) plugin_.sysexRingToView.Push(message.sampleOffset, message.size, message.data);
}

}  // namespace plugkit
