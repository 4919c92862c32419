/*
 * Joins the plug-in's editor side to a web page. Values, messages and MIDI for the page become
 * script calls that are cut to ScriptLimit and run in the view; the page's JSON messages come back
 * through HandlePageMessage, which reads each one in full and sends it to the matching handler.
 * After each successful page load the parameter description goes out before OnEditorShown. Opening
 * and closing go through the host object, which may be null.
 */
#include "webview/web_view_editor_delegate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/key_poster.h"
#include "webview/page_message.h"
#include "webview/page_scripts.h"
#include "webview/param_description.h"

namespace plugkit {
namespace {

constexpr int kSpaceKey = 32;

}  // namespace

WebViewEditorDelegate::WebViewEditorDelegate(int paramCount, const HostServices& hostServices,
                                             const WebViewHostFactory& hostFactory)
    : IEditorDelegate(paramCount, hostServices), IWebView(hostFactory) {}

WebViewEditorDelegate::~WebViewEditorDelegate() {
  // Closed in this body, while the view can still call this class's hooks; once the base
  // destructors run, those overrides are gone.
  CloseOpenView();
  viewReadyCallback = nullptr;
}

platform::NativeWindow WebViewEditorDelegate::AttachEditor(platform::NativeWindow parentWindow) {
  WebViewHost* host = Host();
  // Without a host object the parent window itself counts as the editor window.
  editorWindow = host != nullptr ? host->CreateView(parentWindow) : parentWindow;
  // Comes after CreateView, because WebView2Host scales the bounds by the DPI of the parent window
  // stored there. It keeps them if its controller is not ready yet.
  UpdateBounds(0.0f, 0.0f, static_cast<float>(viewWidth), static_cast<float>(viewHeight), 1.0f);
  return editorWindow;
}

void WebViewEditorDelegate::DetachEditor() { CloseOpenView(); }

void WebViewEditorDelegate::HandleParentResize(int width, int height) {
  UpdateBounds(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 1.0f);
  RequestEditorResize(width, height, false);
}

bool WebViewEditorDelegate::HandleKeyDown(const KeyStroke& key) {
  if (key.virtualKey != kSpaceKey) {
    return false;
  }
  // The host's transport listens for space on its own window.
  platform::KeyPoster* poster = services.keyPoster;
  // Without a poster or an open window nothing is posted, but the key still counts as handled.
  if (poster != nullptr && editorWindow != 0) {
    poster->PostKeyDown(editorWindow, kSpaceKey);
  }
  return true;
}

bool WebViewEditorDelegate::HandleKeyUp(const KeyStroke&) { return true; }

void WebViewEditorDelegate::PushControlValueToView(int ctrlTag, double value) {
  RunScript(ControlValueScript(ctrlTag, value, ScriptLimit()).c_str());
}

void WebViewEditorDelegate::PushControlMessageToView(int ctrlTag, int msgTag, int dataSize, const void* data) {
  RunScript(ControlMessageScript(ctrlTag, msgTag, dataSize, data, ScriptLimit()).c_str());
}

void WebViewEditorDelegate::PushMessageToView(int msgTag, int dataSize, const void* data) {
  RunScript(ArbitraryMessageScript(msgTag, dataSize, data, ScriptLimit()).c_str());
}

void WebViewEditorDelegate::PushMidiToView(const MidiMessage& message) {
  RunScript(MidiMessageScript(message, ScriptLimit()).c_str());
}

void WebViewEditorDelegate::PushParamToView(int paramIdx, double value, bool normalized) {
  // Only a plain value needs the parameter, for its range; with an unknown index it is dropped. A
  // normalized value goes out without a lookup.
  if (!normalized) {
    const IParam* param = GetParam(paramIdx);
    if (param == nullptr) {
      return;
    }
    value = param->Normalize(value);
  }
  RunScript(ParamValueScript(paramIdx, value, ScriptLimit()).c_str());
}

void WebViewEditorDelegate::ApplyDisplayScale(float scale) {
  // The first call records the size before any scaling, and later calls start from it, so scales
  // do not multiply. From 800 by 600, scale 1.5 gives 1200 by 900, and a following 1.0 gives 800
  // by 600 again.
  if (unscaledWidth == 0 && unscaledHeight == 0) {
    unscaledWidth = viewWidth;
    unscaledHeight = viewHeight;
  }
  const float width = std::round(static_cast<float>(unscaledWidth) * scale);
  const float height = std::round(static_cast<float>(unscaledHeight) * scale);
  // A scale of 0, below 0 or not finite, or a size beyond int32, would give
  // the view a size it cannot have; the size stays as it was.
  constexpr float kLimit = 2147483520.0f;  // largest float below 2^31
  // The negated comparisons also refuse NaN, for which every comparison is false. The tests come
  // before the casts, because converting a float outside the int32 range is undefined.
  if (!(scale > 0.0f) || !(width <= kLimit) || !(height <= kLimit) || width < -kLimit || height < -kLimit) {
    return;
  }
  viewWidth = static_cast<std::int32_t>(width);
  viewHeight = static_cast<std::int32_t>(height);
}

void WebViewEditorDelegate::HandleViewReady() {
  if (viewReadyCallback) {
    viewReadyCallback();
  }
}

void WebViewEditorDelegate::HandlePageLoaded() {
  const std::string description = BuildParamDescription(params);
  // Sent as an ordinary message, so the JSON reaches the page as base64 and its quotes cannot end
  // the script's string.
  PushMessageToView(kMsgParamDescription, static_cast<int>(description.size()), description.data());
  OnEditorShown();
}

void WebViewEditorDelegate::HandlePageMessage(const char* jsonText) {
  // The web engine calls this across a boundary no exception may cross.
  try {
    const std::optional<PageMessage> message = ReadPageMessage(jsonText);
    if (!message) {
      return;
    }
    std::visit(
        [this](const auto& m) {
          using Kind = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<Kind, ParamValueFromPage>) {
            // The reader leaves indices unchecked, so each of the three parameter messages is
            // checked here, and one with an unknown index is ignored.
            if (GetParam(m.paramIdx) != nullptr) {
              SetParamFromView(m.paramIdx, m.normalizedValue);
            }
          } else if constexpr (std::is_same_v<Kind, BeginEditFromPage>) {
            if (GetParam(m.paramIdx) != nullptr) {
              BeginEditFromView(m.paramIdx);
            }
          } else if constexpr (std::is_same_v<Kind, EndEditFromPage>) {
            if (GetParam(m.paramIdx) != nullptr) {
              EndEditFromView(m.paramIdx);
            }
          } else if constexpr (std::is_same_v<Kind, ArbitraryMessageFromPage>) {
            if (m.dataUndecodable) {
              log.Write(platform::LogLevel::Warning, "Page message %d: its data is not valid base64 and is refused", m.msgTag);
            }
            // A message with undecodable data still reaches the handler, with
            // kUndecodableMessageData in place of its byte count. Empty data arrives as size 0 and
            // a null pointer.
            const int size = m.dataUndecodable ? kUndecodableMessageData : static_cast<int>(m.data.size());
            HandleMessageFromView(m.msgTag, m.ctrlTag, size, size > 0 ? m.data.data() : nullptr);
          } else if constexpr (std::is_same_v<Kind, MidiFromPage>) {
            HandleMidiFromView(m.message);
          } else {
            // The last branch takes KeyFromPage without naming it, so a new alternative in
            // PageMessage needs its own branch above. The handlers' results are not used for keys
            // from the page.
            if (m.isUp) {
              HandleKeyUp(m.key);
            } else {
              HandleKeyDown(m.key);
            }
          }
        },
        *message);
  } catch (...) {
    LogCaughtException("page message");
  }
}

void WebViewEditorDelegate::LogCaughtException(const char* boundary) noexcept { log.WriteCaught(boundary); }

void WebViewEditorDelegate::CloseOpenView() {
  WebViewHost* host = Host();
  // A second call finds no view and does nothing, so DetachEditor and the destructor can both come
  // here.
  if (host != nullptr && host->HasView()) {
    host->CloseView();
  }
}

std::size_t WebViewEditorDelegate::ScriptLimit() const {
  // A negative limit becomes 0, which cuts each script to nothing; cast directly, it would turn
  // into a huge size and switch the limit off.
  return static_cast<std::size_t>(std::max<std::int32_t>(maxScriptLength, 0));
}

}  // namespace plugkit
