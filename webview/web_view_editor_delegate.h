#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/ieditor_delegate.h"
#include "platform/native_window.h"
#include "webview/iweb_view.h"

namespace plugkit {

inline constexpr std::int32_t kDefaultMaxScriptLength = 8192;

// The editor delegate whose editor is an HTML page in a web view: it sends
// parameter values, messages and MIDI to the page as scripts, and turns the
// page's JSON messages into the view-side IEditorDelegate calls. UI thread
// only.
class WebViewEditorDelegate : public IEditorDelegate, public IWebView {
 public:
  explicit WebViewEditorDelegate(int paramCount, const HostServices& services = {},
                                 const WebViewHostFactory& hostFactory = {});
  // Closes an open view first.
  ~WebViewEditorDelegate() override;

  // Starts the web view in parentWindow and returns parentWindow.
  platform::NativeWindow AttachEditor(platform::NativeWindow parentWindow) override;
  // Closes the web view; the host and editorWindow stay.
  void DetachEditor() override;
  void HandleParentResize(int width, int height) override;
  // Passes the space key on to the parent window through this object's key
  // poster and reports it handled; other keys are left to the page.
  bool HandleKeyDown(const KeyStroke& key) override;
  bool HandleKeyUp(const KeyStroke& key) override;

  // "SCVFD(ctrlTag, value)".
  void PushControlValueToView(int ctrlTag, double value) override;
  // "SCMFD(ctrlTag, msgTag, dataSize, 'base64')".
  void PushControlMessageToView(int ctrlTag, int msgTag, int dataSize, const void* data) override;
  // "SAMFD(msgTag, base64 length + 1 or 0, 'base64')".
  void PushMessageToView(int msgTag, int dataSize, const void* data) override;
  // "SMMFD(status, data1, data2)".
  void PushMidiToView(const MidiMessage& message) override;
  // "SPVFD(paramIdx, normalized position)"; a plain value is normalized
  // first.
  void PushParamToView(int paramIdx, double value, bool normalized) override;
  // The first call fixes the unscaled size; every call sets the view size
  // to the unscaled size times scale.
  void ApplyDisplayScale(float scale) override;

  // Runs viewReadyCallback when set.
  void HandleViewReady() override;
  // Sends the parameter description, then every parameter's position.
  void HandlePageLoaded() override;
  // Drops a faulty message whole: nothing is called and nothing escapes;
  // what a handler threw is logged.
  void HandlePageMessage(const char* jsonText) override;
  // An error line in this object's log.
  void LogCaughtException(const char* boundary) noexcept override;

  // The most bytes a script may have; a longer one is cut and still sent.
  std::int32_t maxScriptLength = kDefaultMaxScriptLength;
  std::function<void()> viewReadyCallback;
  platform::NativeWindow editorWindow = 0;
  std::int32_t unscaledWidth = 0;
  std::int32_t unscaledHeight = 0;

 private:
  void CloseOpenView();
  std::size_t ScriptLimit() const;
};

}  // namespace plugkit
