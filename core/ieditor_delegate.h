#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/change_origin.h"
#include "core/host_services.h"
#include "core/instance_log.h"
#include "core/iparam.h"
#include "core/key_stroke.h"
#include "core/midi_records.h"
#include "platform/native_window.h"

namespace plugkit {

class StateChunk;

// The dataSize of HandleMessageFromView for data from the view that did not
// decode.
inline constexpr int kUndecodableMessageData = -1;

// The first base of the plug-in object: it owns the parameters and the
// editor size limits, and declares the operations through which the host
// wrapper, the sound engine and the editor view meet on a parameter change.
// Every change stores the value first, then calls OnParamChange, so that
// ApplyParamChange reads the stored value.
class IEditorDelegate {
 public:
  // UI thread, as the whole object is made and destroyed there. services:
  // what the deliverable gives this object (none by default); the log
  // starts at services.logSink.
  explicit IEditorDelegate(int paramCount, const HostServices& services = {});
  // Deletes the parameters from the last to the first.
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // Editor life cycle (UI thread). The default view is none.
  virtual platform::NativeWindow AttachEditor(platform::NativeWindow parentWindow);
  virtual void DetachEditor();
  virtual void HandleParentResize(int width, int height);
  // Pushes every parameter's normalized position to the view.
  virtual void OnEditorShown();
  virtual void OnEditorHidden();

  // The sound engine's hook: the value of paramIdx has been stored. Any
  // thread, the one that changed the value (host automation arrives on the
  // audio thread), so it must not allocate or lock.
  virtual void ApplyParamChange(int paramIdx);
  // Any thread: traces, then ApplyParamChange. sampleOffset is not used.
  virtual void OnParamChange(int paramIdx, ChangeOrigin source, int sampleOffset);
  // From here to the view's calls, UI thread: the editor lives there, and
  // state loads and messages arrive there.
  virtual void ReflectParamInEditor(int paramIdx, ChangeOrigin source);
  // OnParamChange(i, source, -1) then ReflectParamInEditor(i, source) for
  // every parameter in index order.
  virtual void AnnounceAllParams(ChangeOrigin source);
  virtual void ReceiveMidiInEditor(const MidiMessage& message);
  virtual void ReceiveSysExInEditor(const SysExMessage& message);
  virtual bool HandleMessage(int msgTag, int ctrlTag, int dataSize, const void* data);
  // Same as OnEditorShown.
  virtual void OnStateLoaded();
  virtual bool HandleKeyDown(const KeyStroke& key);
  virtual bool HandleKeyUp(const KeyStroke& key);

  // Towards the view (UI thread).
  virtual void PushControlValueToView(int ctrlTag, double normalizedValue);
  virtual void PushControlMessageToView(int ctrlTag, int msgTag, int dataSize, const void* data);
  virtual void PushMessageToView(int msgTag, int dataSize, const void* data);
  virtual void PushMidiToView(const MidiMessage& message);
  virtual void PushSysExToView(const SysExMessage& message);
  virtual void PushParamToView(int paramIdx, double value, bool normalized);
  virtual void ReportAllParamsToHost();

  // From the view (UI thread).
  virtual void BeginEditFromView(int paramIdx) = 0;
  // Stores Denormalize(normalizedValue), then ReflectParamInEditor(UI). A
  // position that is not finite, or an index that names no parameter,
  // changes nothing.
  virtual void SetParamFromView(int paramIdx, double normalizedValue);
  virtual void EndEditFromView(int paramIdx) = 0;
  virtual bool RequestEditorResize(int width, int height, bool resizeNativeWindow);
  virtual void HandleMidiFromView(const MidiMessage& message);
  virtual void HandleSysExFromView(const SysExMessage& message);
  // dataSize is kUndecodableMessageData, with no data, when the view sent
  // data that did not decode: what the message would set is refused.
  virtual void HandleMessageFromView(int msgTag, int ctrlTag, int dataSize, const void* data);
  virtual void QueueMidiForProcessor(const MidiMessage& message);
  virtual void QueueSysExForProcessor(const SysExMessage& message);

  // Editor size and state, UI thread. True when the size lies within the
  // limits; otherwise clamps both sides into them and returns false.
  virtual bool ClampEditorSize(int& width, int& height);
  virtual bool SaveEditorState(StateChunk& chunk);
  virtual int LoadEditorState(const StateChunk& chunk, int startPos);
  virtual void ApplyDisplayScale(float scale);

  // Any thread: the list of parameters never changes after construction.
  int ParamCount() const { return static_cast<int>(params.size()); }
  // nullptr when paramIdx names no parameter.
  IParam* GetParam(int paramIdx) const;

  // Filled by the constructor; its length never changes afterwards.
  std::vector<std::unique_ptr<IParam>> params;
  std::int32_t viewWidth = 0;
  std::int32_t viewHeight = 0;
  std::int32_t viewMinWidth = 10;
  std::int32_t viewMaxWidth = 100000;
  std::int32_t viewMinHeight = 10;
  std::int32_t viewMaxHeight = 100000;
  // This object's own host services; reach them here, never through a
  // process-wide slot. UI thread.
  HostServices services;
  // This object's log; the framework's trace points and the boundaries
  // that catch what they must not let through write to it.
  InstanceLog log;
};

}  // namespace plugkit
