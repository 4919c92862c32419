#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::webhost {

// What a plug-in and its editor helper say to each other, frame kind by
// frame kind. Either side ignores kinds it does not know. Ids of
// controllers, scripts and dialogs are chosen by the plug-in side, ids of
// requests and downloads by the helper; each is unique within one channel.
inline constexpr const char* kProduct = "orrinvale-webhost";
inline constexpr std::uint32_t kProtocolVersion = 1;

enum class Kind : std::uint32_t {
  kHello = 1,
  kPing = 2,
  kPong = 3,

  kCreateEnvironment = 10,
  kEnvironmentCreated = 11,

  kCreateController = 20,
  kControllerCreated = 21,
  kCloseController = 22,
  kSetVisible = 23,
  kSetBounds = 24,
  kSetTransparentBackground = 25,
  kMoveFocus = 26,
  kApplySettings = 27,
  kAddStartScript = 28,
  kExecuteScript = 29,
  kScriptDone = 30,
  kNavigate = 31,
  kNavigateToString = 32,
  kMapHostToFolder = 33,
  kParentGeometry = 34,

  kWebMessage = 40,
  kNavigationStarting = 41,
  kNavigationDecided = 42,
  kNavigationCompleted = 43,
  kNewWindowRequested = 44,
  kPermissionRequested = 45,
  kPermissionDecided = 46,
  kDownloadStarting = 47,
  kDownloadDecided = 48,
  kDownloadProgress = 49,
  kDownloadEnded = 50,

  kShowFileDialog = 60,
  kFileDialogClosed = 61,

  kPostKeyDown = 70,
  kOpenWebAddress = 71,
};

// Both sides, first on a new channel; a product or version that differs
// ends the channel.
struct Hello {
  static constexpr Kind kKind = Kind::kHello;
  std::string product;
  std::uint32_t version = 0;
  template <class F> void Fields(F& f) { f(product); f(version); }
};

// Plug-in side, while it waits for the helper; answered by a Pong with the
// same number.
struct Ping {
  static constexpr Kind kKind = Kind::kPing;
  std::uint32_t sequence = 0;
  template <class F> void Fields(F& f) { f(sequence); }
};

struct Pong {
  static constexpr Kind kKind = Kind::kPong;
  std::uint32_t sequence = 0;
  template <class F> void Fields(F& f) { f(sequence); }
};

// The helper's one browser environment, made by the first of these (with
// its folder) and shared by every channel after.
struct CreateEnvironment {
  static constexpr Kind kKind = Kind::kCreateEnvironment;
  std::string userDataFolder;
  template <class F> void Fields(F& f) { f(userDataFolder); }
};

struct EnvironmentCreated {
  static constexpr Kind kKind = Kind::kEnvironmentCreated;
  bool created = false;
  template <class F> void Fields(F& f) { f(created); }
};

struct CreateController {
  static constexpr Kind kKind = Kind::kCreateController;
  std::uint32_t controller = 0;
  std::uint64_t parentWindow = 0;
  template <class F> void Fields(F& f) { f(controller); f(parentWindow); }
};

struct ControllerCreated {
  static constexpr Kind kKind = Kind::kControllerCreated;
  std::uint32_t controller = 0;
  bool created = false;
  template <class F> void Fields(F& f) { f(controller); f(created); }
};

// The calls without an answer that name only their controller.
struct ControllerCall {
  std::uint32_t controller = 0;
  template <class F> void Fields(F& f) { f(controller); }
};
struct CloseController : ControllerCall {
  static constexpr Kind kKind = Kind::kCloseController;
};
struct SetTransparentBackground : ControllerCall {
  static constexpr Kind kKind = Kind::kSetTransparentBackground;
};
struct MoveFocus : ControllerCall {
  static constexpr Kind kKind = Kind::kMoveFocus;
};

struct SetVisible {
  static constexpr Kind kKind = Kind::kSetVisible;
  std::uint32_t controller = 0;
  bool visible = false;
  template <class F> void Fields(F& f) { f(controller); f(visible); }
};

// zoomFactor 0 leaves the zoom as it is.
struct SetBounds {
  static constexpr Kind kKind = Kind::kSetBounds;
  std::uint32_t controller = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  double zoomFactor = 0;
  template <class F> void Fields(F& f) { f(controller); f(left); f(top); f(right); f(bottom); f(zoomFactor); }
};

struct ApplySettings {
  static constexpr Kind kKind = Kind::kApplySettings;
  std::uint32_t controller = 0;
  bool scriptEnabled = false;
  bool defaultScriptDialogsEnabled = false;
  bool webMessagesEnabled = false;
  bool defaultContextMenusEnabled = false;
  bool devToolsEnabled = false;
  template <class F> void Fields(F& f) {
    f(controller); f(scriptEnabled); f(defaultScriptDialogsEnabled); f(webMessagesEnabled);
    f(defaultContextMenusEnabled); f(devToolsEnabled);
  }
};

struct AddStartScript {
  static constexpr Kind kKind = Kind::kAddStartScript;
  std::uint32_t controller = 0;
  std::string script;
  template <class F> void Fields(F& f) { f(controller); f(script); }
};

// script 0 wants no ScriptDone.
struct ExecuteScript {
  static constexpr Kind kKind = Kind::kExecuteScript;
  std::uint32_t controller = 0;
  std::uint32_t script = 0;
  std::string text;
  template <class F> void Fields(F& f) { f(controller); f(script); f(text); }
};

struct ScriptDone {
  static constexpr Kind kKind = Kind::kScriptDone;
  std::uint32_t controller = 0;
  std::uint32_t script = 0;
  std::string resultJson;
  template <class F> void Fields(F& f) { f(controller); f(script); f(resultJson); }
};

struct Navigate {
  static constexpr Kind kKind = Kind::kNavigate;
  std::uint32_t controller = 0;
  std::string uri;
  template <class F> void Fields(F& f) { f(controller); f(uri); }
};

struct NavigateToString {
  static constexpr Kind kKind = Kind::kNavigateToString;
  std::uint32_t controller = 0;
  std::string html;
  template <class F> void Fields(F& f) { f(controller); f(html); }
};

struct MapHostToFolder {
  static constexpr Kind kKind = Kind::kMapHostToFolder;
  std::uint32_t controller = 0;
  std::string hostName;
  std::string folder;
  template <class F> void Fields(F& f) { f(controller); f(hostName); f(folder); }
};

// Helper side: a view's parent window's client size and dots per inch,
// when the view is made and whenever the parent changes size. dpi 0: not
// known.
struct ParentGeometry {
  static constexpr Kind kKind = Kind::kParentGeometry;
  std::uint64_t parentWindow = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t dpi = 0;
  template <class F> void Fields(F& f) { f(parentWindow); f(width); f(height); f(dpi); }
};

struct WebMessage {
  static constexpr Kind kKind = Kind::kWebMessage;
  std::uint32_t controller = 0;
  std::string json;
  std::string sourceOrigin;
  template <class F> void Fields(F& f) { f(controller); f(json); f(sourceOrigin); }
};

// The helper holds the navigation until the plug-in side answers, or
// refuses it when no answer comes in time.
struct NavigationStarting {
  static constexpr Kind kKind = Kind::kNavigationStarting;
  std::uint32_t controller = 0;
  std::uint32_t request = 0;
  std::string uri;
  template <class F> void Fields(F& f) { f(controller); f(request); f(uri); }
};

struct NavigationDecided {
  static constexpr Kind kKind = Kind::kNavigationDecided;
  std::uint32_t request = 0;
  bool cancel = false;
  template <class F> void Fields(F& f) { f(request); f(cancel); }
};

struct NavigationCompleted {
  static constexpr Kind kKind = Kind::kNavigationCompleted;
  std::uint32_t controller = 0;
  bool success = false;
  template <class F> void Fields(F& f) { f(controller); f(success); }
};

// No second view ever opens in the helper, so the answer is not awaited.
struct NewWindowRequested {
  static constexpr Kind kKind = Kind::kNewWindowRequested;
  std::uint32_t controller = 0;
  std::string uri;
  template <class F> void Fields(F& f) { f(controller); f(uri); }
};

// kind and state carry PermissionKind and PermissionState.
struct PermissionRequested {
  static constexpr Kind kKind = Kind::kPermissionRequested;
  std::uint32_t controller = 0;
  std::uint32_t request = 0;
  std::uint32_t kind = 0;
  std::string origin;
  template <class F> void Fields(F& f) { f(controller); f(request); f(kind); f(origin); }
};

struct PermissionDecided {
  static constexpr Kind kKind = Kind::kPermissionDecided;
  std::uint32_t request = 0;
  std::uint32_t state = 0;
  template <class F> void Fields(F& f) { f(request); f(state); }
};

struct DownloadStarting {
  static constexpr Kind kKind = Kind::kDownloadStarting;
  std::uint32_t controller = 0;
  std::uint32_t request = 0;
  std::uint32_t download = 0;
  std::string mimeType;
  std::string resultFilePath;
  template <class F> void Fields(F& f) { f(controller); f(request); f(download); f(mimeType); f(resultFilePath); }
};

struct DownloadDecided {
  static constexpr Kind kKind = Kind::kDownloadDecided;
  std::uint32_t request = 0;
  bool cancel = false;
  bool handled = false;
  std::string resultFilePath;
  template <class F> void Fields(F& f) { f(request); f(cancel); f(handled); f(resultFilePath); }
};

struct DownloadProgress {
  static constexpr Kind kKind = Kind::kDownloadProgress;
  std::uint32_t download = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t totalBytes = -1;
  template <class F> void Fields(F& f) { f(download); f(bytesReceived); f(totalBytes); }
};

// state carries WebDownloadState (interrupted or completed).
struct DownloadEnded {
  static constexpr Kind kKind = Kind::kDownloadEnded;
  std::uint32_t download = 0;
  std::uint32_t state = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t totalBytes = -1;
  std::string resultFilePath;
  template <class F> void Fields(F& f) { f(download); f(state); f(bytesReceived); f(totalBytes); f(resultFilePath); }
};

struct FileFilterRecord {
  std::string description;
  std::vector<std::string> patterns;
  template <class F> void Fields(F& f) { f(description); f(patterns); }
};

// transientFor: a window of the plug-in's host the dialog stays above (0:
// none).
struct ShowFileDialog {
  static constexpr Kind kKind = Kind::kShowFileDialog;
  std::uint32_t dialog = 0;
  std::uint64_t transientFor = 0;
  bool save = false;
  std::vector<FileFilterRecord> filters;
  std::string initialFolder;
  std::string defaultExtension;
  template <class F> void Fields(F& f) {
    f(dialog); f(transientFor); f(save); f(filters); f(initialFolder); f(defaultExtension);
  }
};

// chosen false: cancelled, or no dialog could be shown.
struct FileDialogClosed {
  static constexpr Kind kKind = Kind::kFileDialogClosed;
  std::uint32_t dialog = 0;
  bool chosen = false;
  std::string path;
  template <class F> void Fields(F& f) { f(dialog); f(chosen); f(path); }
};

struct PostKeyDown {
  static constexpr Kind kKind = Kind::kPostKeyDown;
  std::uint64_t window = 0;
  std::int32_t virtualKey = 0;
  template <class F> void Fields(F& f) { f(window); f(virtualKey); }
};

// Shown in the desktop's browser by the helper, whose loop reaps what it
// starts.
struct OpenWebAddress {
  static constexpr Kind kKind = Kind::kOpenWebAddress;
  std::string uri;
  template <class F> void Fields(F& f) { f(uri); }
};

}  // namespace platform::webhost
