/*
 * Connects the view, the host and the audio side. Parameter edits from the view are stored and
 * passed on to overridable host hooks, while its MIDI and SysEx wait in rings for the audio step.
 * In the other direction the audio side fills the ToView rings, which ServiceTimer empties on each
 * tick. Many of the virtuals are empty defaults or give neutral answers, so an API class or
 * plug-in class overrides just those it needs.
 */
#include "framework/plugin_api_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/utf8_text.h"

namespace plugkit {
namespace {

constexpr std::size_t kIdentityTextBytes = 128;

// At most kIdentityTextBytes of the text, cut back to a whole UTF-8
// character so that the page and hosts never get a broken sequence.
std::string IdentityText(const char* text) {
  if (text == nullptr) return {};
  const std::string_view view(text);
  return std::string(view.substr(0, Utf8PrefixLength(view, kIdentityTextBytes)));
}

}  // namespace

PluginAPIBase::PluginAPIBase(const PluginConfig& config, PluginApi apiCode, const InstanceContext& context)
    : PluginBase(config.paramCount, config.presetCount, context.services, context.webViewHostFactory),
      api(apiCode),
      stateChunkFlag(config.stateChunkFlag),
      bundleIdent(config.bundleIdent),
      groupIdent(config.groupIdent) {
  pluginId = config.pluginId;
  makerId = config.makerId;
  versionCode = config.versionCode;
  displayName = IdentityText(config.displayName);
  productTitle = IdentityText(config.productTitle);
  makerName = IdentityText(config.makerName);
  hasEditor = config.hasEditor;
  hostCanResize = config.hostCanResize;
  viewWidth = config.editorWidth;
  viewHeight = config.editorHeight;
  // Taking the smaller and the larger of the two limits keeps the minimum at or below the maximum
  // even when the configuration swaps them: 900 and 600 become 600 and 900.
  viewMinWidth = std::min(config.editorMinWidth, config.editorMaxWidth);
  viewMaxWidth = std::max(config.editorMinWidth, config.editorMaxWidth);
  viewMinHeight = std::min(config.editorMinHeight, config.editorMaxHeight);
  viewMaxHeight = std::max(config.editorMinHeight, config.editorMaxHeight);
  log.Trace("plugkit::PluginAPIBase::PluginAPIBase", __LINE__, "%s", displayName.c_str());
}

PluginAPIBase::~PluginAPIBase() {
  // The callback captures this object, and the rings are declared after the timer and so destroyed
  // before it; stopping the timer here keeps a tick from reaching destroyed rings.
  if (timer) timer->Halt();
  timer.reset();
}

void PluginAPIBase::LaunchServiceTimer() {
  timer = Timer::Launch([this](Timer& ticking) { ServiceTimer(ticking); }, kServiceTimerIntervalMs,
                        services.uiScheduler);
}

void PluginAPIBase::BindUiScheduler(platform::UiScheduler* scheduler) {
  // Kept as well as bound, so that a later LaunchServiceTimer starts on this scheduler.
  services.uiScheduler = scheduler;
  if (timer) timer->Bind(scheduler);
}

void PluginAPIBase::PointLogAt(platform::LogSink* sink) {
  services.logSink = sink;
  log.PointAt(sink);
}

void PluginAPIBase::SetHost(const char* name, int version) {
  hostName = name != nullptr ? name : "";
  hostCode = HostCodeFromName(name);
  hostVersionCode = version;
  char versionText[48];
  // The version packs three numbers, the lower two in one byte each: 0x00020305 prints as v2.3.5.
  std::snprintf(versionText, sizeof versionText, "v%d.%d.%d", version >> 16, (version >> 8) & 255, version & 255);
  log.Trace("plugkit::PluginAPIBase::SetHost", __LINE__, "host_%sknown:%s:%s",
            hostCode == HostCode::Unknown ? "un" : "", hostName.c_str(), versionText);
  // Runs after the name, code and version are stored, so that overrides can read them.
  ApplyHostQuirks();
  OnHostKnown();
}

void PluginAPIBase::ServiceTimer(Timer&) {
  ParamChange change;
  while (paramRingToView.Pop(change)) PushParamToView(change.paramIdx, change.value, false);
  MidiMessage midi;
  while (midiRingToView.Pop(midi)) PushMidiToView(midi);
  // The message built below borrows the bytes of this local copy, which the next Pop overwrites.
  SysExCopy sysex;
  while (sysexRingToView.Pop(sysex)) PushSysExToView(SysExMessage{sysex.sampleOffset, sysex.size, sysex.data});
  OnIdleTick();
}

void PluginAPIBase::ReportAllParamsToHost() {
  for (int i = 0; i < ParamCount(); ++i) {
    const IParam& param = *params[static_cast<std::size_t>(i)];
    ReportParamToHost(i, param.Normalize(param.value.load()));
  }
}

void PluginAPIBase::BeginEditFromView(int paramIdx) { BeginHostEdit(paramIdx); }

void PluginAPIBase::SetParamFromView(int paramIdx, double normalizedValue) {
  IParam* param = GetParam(paramIdx);
  // std::clamp would let a NaN through, since its comparisons are all false, so this check has to
  // come first.
  if (param == nullptr || !std::isfinite(normalizedValue)) return;
  // A page may send any number; hosts take only positions within 0..1.
  normalizedValue = std::clamp(normalizedValue, 0.0, 1.0);
  param->Store(param->Denormalize(normalizedValue));
  // The host is told the clamped position while the parameter holds the plain value: 1.3 from the
  // page is reported as 1.0 and stored as Denormalize(1.0).
  ReportParamToHost(paramIdx, normalizedValue);
  // A view edit belongs to no position in a block, hence -1 as the sample offset.
  OnParamChange(paramIdx, ChangeOrigin::UI, -1);
  param->Store(param->Denormalize(normalizedValue));
  ReflectParamInEditor(paramIdx, ChangeOrigin::UI);
}

void PluginAPIBase::EndEditFromView(int paramIdx) { EndHostEdit(paramIdx); }

bool PluginAPIBase::RequestEditorResize(int width, int height, bool resizeNativeWindow) {
  return resizeNativeWindow ? ResizeHostWindow(width, height) : true;
}

void PluginAPIBase::HandleMidiFromView(const MidiMessage& message) { QueueMidiForProcessor(message); }

void PluginAPIBase::HandleSysExFromView(const SysExMessage& message) { QueueSysExForProcessor(message); }

void PluginAPIBase::HandleMessageFromView(int msgTag, int ctrlTag, int dataSize, const void* data) {
  HandleMessage(msgTag, ctrlTag, dataSize, data);
}

void PluginAPIBase::QueueMidiForProcessor(const MidiMessage& message) { midiRingFromView.Push(message); }

void PluginAPIBase::QueueSysExForProcessor(const SysExMessage& message) {
  sysexRingFromView.Push(message.sampleOffset, message.size, message.data);
}

bool PluginAPIBase::StateMatches(const double* values, int startPos) const {
  for (int i = 0; i < ParamCount(); ++i) {
    // Narrowing to float drops differences that a float cannot hold: 20000.0005 and 20000.0 both
    // become 20000.0f and match.
    const double current = static_cast<float>(params[static_cast<std::size_t>(i)]->value.load());
    const double stored = static_cast<float>(values[startPos + i]);
    // A NaN on either side makes the comparison false and so counts as a mismatch, which a plain
    // >= test would miss.
    if (!(std::fabs(current - stored) < 1e-5)) return false;
  }
  return true;
}

bool PluginAPIBase::HandleAboutRequest() { return false; }

bool PluginAPIBase::HandleHelpRequest() { return false; }

void PluginAPIBase::OnHostKnown() {}

void PluginAPIBase::CollectPriorityParams(int count, std::vector<int>& out) const {
  // A count equal to the parameter count adds nothing either: with 10 parameters, 4 appends 0 to 3
  // and 10 appends none.
  if (count >= ParamCount()) return;
  for (int i = 0; i < count; ++i) out.push_back(i);
}

bool PluginAPIBase::AcceptsViewSize(int width, int height) const { return width + height == 0; }

bool PluginAPIBase::GetCustomText(int, char* out) {
  if (out != nullptr) out[0] = '\0';
  return false;
}

void PluginAPIBase::OnIdleTick() {}

void PluginAPIBase::ReadTrackColour(int& red, int& green, int& blue) {
  red = 0;
  green = 0;
  blue = 0;
}

void PluginAPIBase::ReadTrackName(std::string&) {}

int PluginAPIBase::ReadTrackIndex() { return 0; }

void PluginAPIBase::ReadTrackNamespace(std::string&) {}

int PluginAPIBase::ReadTrackNamespaceIndex() { return 0; }

void PluginAPIBase::QueueParamForView(int paramIdx, double value, bool normalized) {
  const IParam* param = GetParam(paramIdx);
  if (param == nullptr) return;
  paramRingToView.Push(ParamChange{paramIdx, normalized ? param->Denormalize(value) : value});
}

void PluginAPIBase::ApplyHostQuirks() {}

bool PluginAPIBase::ResizeHostWindow(int, int) { return false; }

void PluginAPIBase::BeginHostEdit(int) {}

void PluginAPIBase::EndHostEdit(int) {}

void PluginAPIBase::ReportParamToHost(int, double) {}

}  // namespace plugkit
