/*
 * Holds the parameters and gives the base behaviour of the link between plug-in and editor. Many
 * of the hooks do nothing or report that nothing was handled. The calls that push to the view end
 * in the object's own handlers: messages go to HandleMessage, MIDI to ReceiveMidiInEditor and
 * parameters to ReflectParamInEditor. Edits from the view take the other way, through
 * SetParamFromView into the parameter's stored value.
 */
#include "core/ieditor_delegate.h"

#include <algorithm>
#include <cmath>

namespace plugkit {

IEditorDelegate::IEditorDelegate(int paramCount, const HostServices& hostServices) : services(hostServices) {
  log.PointAt(services.logSink);
  // A negative count is taken as 0, since the cast for reserve would turn it into a huge size.
  const int count = std::max(paramCount, 0);
  params.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Each slot gets its object here, which is why loops over ParamCount can dereference params
    // without a null check.
    params.push_back(std::make_unique<IParam>());
  }
}

IEditorDelegate::~IEditorDelegate() {
  // Destroys the parameters from last to first; the vector's own destructor promises no order.
  while (!params.empty()) {
    params.pop_back();
  }
}

// Gives null for an index outside the list, so callers must check the result. The delegate keeps
// ownership of the object.
IParam* IEditorDelegate::GetParam(int paramIdx) const {
  if (paramIdx < 0 || paramIdx >= ParamCount()) {
    return nullptr;
  }
  return params[static_cast<std::size_t>(paramIdx)].get();
}

platform::NativeWindow IEditorDelegate::AttachEditor(platform::NativeWindow) {
  OnEditorShown();
  return 0;
}

void IEditorDelegate::DetachEditor() { OnEditorHidden(); }

void IEditorDelegate::HandleParentResize(int, int) {}

// Sends the current value of each parameter, normalized, so a newly shown editor starts in step
// with them. OnStateLoaded reuses it to refresh the view after a load.
void IEditorDelegate::OnEditorShown() {
  for (int i = 0; i < ParamCount(); ++i) {
    const IParam& param = *params[static_cast<std::size_t>(i)];
    PushParamToView(i, param.Normalize(param.value.load()), true);
  }
}

void IEditorDelegate::OnEditorHidden() {}

void IEditorDelegate::ApplyParamChange(int) {}

void IEditorDelegate::OnParamChange(int paramIdx, ChangeOrigin source, int) {
  log.Trace("plugkit::IEditorDelegate::OnParamChange", __LINE__, "idx:%i src:%s", paramIdx, ChangeOriginName(source));
  ApplyParamChange(paramIdx);
}

void IEditorDelegate::ReflectParamInEditor(int, ChangeOrigin) {}

// Handles each parameter completely, change first and editor second, before moving to the next.
void IEditorDelegate::AnnounceAllParams(ChangeOrigin source) {
  for (int i = 0; i < ParamCount(); ++i) {
    OnParamChange(i, source, -1);
    ReflectParamInEditor(i, source);
  }
}

void IEditorDelegate::ReceiveMidiInEditor(const MidiMessage&) {}

void IEditorDelegate::ReceiveSysExInEditor(const SysExMessage&) {}

bool IEditorDelegate::HandleMessage(int, int, int, const void*) { return false; }

void IEditorDelegate::OnStateLoaded() { OnEditorShown(); }

bool IEditorDelegate::HandleKeyDown(const KeyStroke&) { return false; }

bool IEditorDelegate::HandleKeyUp(const KeyStroke&) { return false; }

void IEditorDelegate::PushControlValueToView(int, double) {}

void IEditorDelegate::PushControlMessageToView(int ctrlTag, int msgTag, int dataSize, const void* data) {
  // HandleMessage takes the message tag first, so the two tags swap places here.
  HandleMessage(msgTag, ctrlTag, dataSize, data);
}

void IEditorDelegate::PushMessageToView(int msgTag, int dataSize, const void* data) {
  // -1 stands in for the control tag, as the message belongs to no control.
  HandleMessage(msgTag, -1, dataSize, data);
}

void IEditorDelegate::PushMidiToView(const MidiMessage& message) { ReceiveMidiInEditor(message); }

void IEditorDelegate::PushSysExToView(const SysExMessage& message) { ReceiveSysExInEditor(message); }

void IEditorDelegate::PushParamToView(int paramIdx, double, bool) {
  ReflectParamInEditor(paramIdx, ChangeOrigin::EditorDelegate);
}

void IEditorDelegate::ReportAllParamsToHost() {}

void IEditorDelegate::SetParamFromView(int paramIdx, double normalizedValue) {
  IParam* param = GetParam(paramIdx);
  // Denormalize clamps an infinite position into the range, so a non-finite
  // one is refused here rather than left to Store.
  if (param == nullptr || !std::isfinite(normalizedValue)) {
    return;
  }
  // The value is stored before the editor is told, so a handler that reads the parameter sees the
  // new one.
  param->Store(param->Denormalize(normalizedValue));
  ReflectParamInEditor(paramIdx, ChangeOrigin::UI);
}

bool IEditorDelegate::RequestEditorResize(int, int, bool) { return false; }

void IEditorDelegate::HandleMidiFromView(const MidiMessage&) {}

void IEditorDelegate::HandleSysExFromView(const SysExMessage&) {}

void IEditorDelegate::HandleMessageFromView(int, int, int, const void*) {}

void IEditorDelegate::QueueMidiForProcessor(const MidiMessage&) {}

void IEditorDelegate::QueueSysExForProcessor(const SysExMessage&) {}

// Returns true when the size already fits and false when it had to change it. With widths limited
// to 400 to 1600, 2000 becomes 1600 and the result is false. Should a minimum exceed its maximum,
// the maximum wins.
bool IEditorDelegate::ClampEditorSize(int& width, int& height) {
  if (viewMinWidth <= width && width <= viewMaxWidth && viewMinHeight <= height && height <= viewMaxHeight) {
    return true;
  }
  width = std::min(viewMaxWidth, std::max(width, viewMinWidth));
  height = std::min(viewMaxHeight, std::max(height, viewMinHeight));
  return false;
}

bool IEditorDelegate::SaveEditorState(StateChunk&) { return true; }

// Returning startPos means no bytes were consumed, which agrees with SaveEditorState adding none.
int IEditorDelegate::LoadEditorState(const StateChunk&, int startPos) { return startPos; }

void IEditorDelegate::ApplyDisplayScale(float) {}

}  // namespace plugkit
