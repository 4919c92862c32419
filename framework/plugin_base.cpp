/*
 * Turns the parameters into a byte chunk and back, and keeps presets as such chunks. RecallPreset
 * goes through the virtual SaveState and LoadState, so a plug-in's own state layout covers its
 * presets as well. Loading carries a position through the chunk from value to value, and a
 * negative position ends it.
 */
#include "framework/plugin_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plugkit {
namespace {

constexpr const char* kUserPresetName = "user preset";

}  // namespace

PluginBase::PluginBase(int paramCount, int presetCount, const HostServices& hostServices,
                       const WebViewHostFactory& hostFactory)
    : WebViewEditorDelegate(paramCount, hostServices, hostFactory) {
  const int count = std::max(presetCount, 0);
  presetSlots.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) presetSlots.push_back(std::make_unique<PresetSlot>());
}

PluginBase::~PluginBase() {
  while (!presetSlots.empty()) presetSlots.pop_back();
}

bool PluginBase::SerializeParams(StateChunk& chunk) const {
  bool ok = true;
  for (int i = 0; i < ParamCount() && ok; ++i) {
    const IParam& param = *params[static_cast<std::size_t>(i)];
    const double value = param.value.load();
    log.Trace("plugkit::PluginBase::SerializeParams", __LINE__, "%d %s %f", i, param.name, value);
    ok = chunk.AppendValue(value);
  }
  return ok;
}

int PluginBase::UnserializeParams(const StateChunk& chunk, int startPos) {
  int pos = startPos;
  for (int i = 0; i < ParamCount() && pos >= 0; ++i) {
    double stored = 0.0;
    pos = chunk.ReadValue(stored, pos);
    if (pos < 0) break;
    IParam& param = *params[static_cast<std::size_t>(i)];
    param.Store(stored);
    log.Trace("plugkit::PluginBase::UnserializeParams", __LINE__, "%d %s %f", i, param.name, param.value.load());
  }
  // Runs even when the chunk ended early, because the parameters read before the end already hold
  // new values that have to be announced.
  AnnounceAllParams(ChangeOrigin::Preset);
  return pos;
}

bool PluginBase::RecallPreset(int presetIdx) {
  if (presetIdx < 0 || presetIdx >= PresetCount()) return false;
  PresetSlot& slot = *presetSlots[static_cast<std::size_t>(presetIdx)];
  bool ok = false;
  if (slot.initialized) {
    // Loading starts at 0, so a position above 0 means that something was read; 0 and -1 both
    // count as failure.
    ok = LoadState(slot.chunk, 0) > 0;
  } else {
    slot.initialized = true;
    // Counts the slots whose names contain the text before this one is renamed: with two user
    // presets present, the new one becomes "user preset 3".
    const int userPresets = static_cast<int>(
        std::count_if(presetSlots.begin(), presetSlots.end(),
                      [](const auto& other) { return std::strstr(other->name, kUserPresetName) != nullptr; }));
    std::snprintf(slot.name, sizeof slot.name, "%s %d", kUserPresetName, userPresets + 1);
    ok = SaveState(slot.chunk);
  }
  if (ok) {
    activePreset = presetIdx;
    OnPresetRestored();
    OnStateLoaded();
  }
  return ok;
}

void PluginBase::NotifyHostParamInfoChanged() {}

bool PluginBase::SaveState(StateChunk& chunk) { return SerializeParams(chunk); }

int PluginBase::LoadState(const StateChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

bool PluginBase::SaveExtraState(StateChunk&) { return true; }

int PluginBase::LoadExtraState(const StateChunk&, int startPos) { return startPos; }

void PluginBase::OnPresetRestored() {}

}  // namespace plugkit
