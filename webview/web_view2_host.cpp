#include "webview/web_view2_host.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/path_in_folder.h"
#include "webview/download_file_name.h"
#include "webview/iweb_view.h"
#include "core/utf8_text.h"

namespace plugkit {
namespace {

constexpr std::size_t kMaxFolderNameBytes = 255;
constexpr std::size_t kMaxUserDataFolderUtf16Units = 4096;
constexpr std::size_t kMaxPageAddressBytes = 2048;

// The scripts every document of the page gets before its own: the page
// posts its messages through PluginSendMsg, and keys pressed outside text
// fields reach the plug-in.
constexpr const char* kStartScripts[] = {
    "function PluginSendMsg(m) {window.chrome.webview.postMessage(m)};",
    "document.addEventListener('keydown', function(e) { if(document.activeElement.type != \"text\") { "
    "PluginSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, "
    "'A': e.altKey, 'isUp': false}); }});",
    "document.addEventListener('keyup', function(e) { if(document.activeElement.type != \"text\") { "
    "PluginSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, "
    "'A': e.altKey, 'isUp': true}); }});",
};

// The separator counts towards the limit, so at most 254 bytes of the name itself are kept.
void AppendFolderName(std::string& folder, const std::string& name) {
  const std::string separated = "/" + name;
  folder.append(separated, 0, Utf8PrefixLength(separated, kMaxFolderNameBytes));
}

std::size_t Utf16Units(const std::string& text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes (10xxxxxx) add nothing, so only the first byte of a sequence counts: a
    // two-byte letter gives 1 unit, a four-byte symbol gives 2.
    if ((byte & 0xC0) != 0x80) {
      units += byte >= 0xF0 ? 2 : 1;  // four-byte sequences need a surrogate pair
    }
  }
  return units;
}

std::string WithoutExtension(const std::string& fileName) {
  // Only the last extension goes: "host.v2.exe" becomes "host.v2". A name whose only dot comes
  // first, such as ".host", stays whole, so the folder name is not empty.
  const std::size_t dot = fileName.rfind('.');
  return (dot == std::string::npos || dot == 0) ? fileName : fileName.substr(0, dot);
}

// A float edge as int32; values outside the range saturate and NaN gives 0,
// where a plain conversion would be undefined.
std::int32_t ToInt32(float value) {
  if (std::isnan(value)) {
    return 0;
  }
  // The largest int32, 2147483647, has no exact float, so the test uses 2^31 itself with >=. The
  // lower limit -2^31 is exact and converts as it is, hence the plain < below.
  if (value >= 2147483648.0f) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value < -2147483648.0f) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t PlusOne(std::int32_t edge) {
  return edge == std::numeric_limits<std::int32_t>::max() ? edge : edge + 1;
}

// The script is handed on as it stands, not copied: it is the size of the
// scope and spectrum data every tick.
void ExecuteScript(platform::WebView& view, std::string_view text, WebViewHost::ScriptCompletion completion) {
  view.ExecuteScript(text, [completion = std::move(completion)](const std::string& resultJson) {
    if (completion) {
      completion(resultJson.c_str());
    }
  });
}

}  // namespace

std::string WebViewUserDataFolder(const platform::UserFolders& folders) {
  std::string folder = folders.WebDataBase() + "/PlugKit/WebViewCache";
  AppendFolderName(folder, kProductName);
  const std::string program = folders.ProgramFileName();
  if (!program.empty()) {
    AppendFolderName(folder, WithoutExtension(program));
  }
  return Utf16Units(folder) > kMaxUserDataFolderUtf16Units ? std::string() : folder;
}

float WindowDpiScale(const platform::WindowMetrics& metrics, platform::NativeWindow window) {
  const std::optional<int> dpi = metrics.Dpi(window);
  if (!dpi || *dpi == 96) {
    return 1.0f;
  }
  return static_cast<float>(*dpi) / 96.0f;
}

WebViewHostFactory MakeWebView2HostFactory(const WebView2HostServices& services) {
  // The copied struct holds references, so the services must outlive the factory as well as the
  // hosts it makes.
  return [services](IWebView& owner) -> std::unique_ptr<WebViewHost> {
    return std::make_unique<WebView2Host>(owner, services);
  };
}

WebView2Host::WebView2Host(IWebView& owner, const WebView2HostServices& services)
    : owner_(owner), services_(services), events_(*this) {}

WebView2Host::~WebView2Host() {
  CloseView();
  for (const std::shared_ptr<platform::WebDownload>& download : downloads_) {
    download->SetEvents(nullptr);
  }
  life_.End();
  environment_.reset();
}

std::string WebView2Host::PageOrigin() { return std::string(platform::kMappedHostScheme) + "://" + kPageVirtualHost; }

platform::NativeWindow WebView2Host::CreateView(platform::NativeWindow parentWindow) {
  parentWindow_ = parentWindow;
  const std::string userDataFolder = WebViewUserDataFolder(services_.folders);
  SharedEnvironment& shared = services_.sharedEnvironment;
  const SharedEnvironment::QueuedControllerCreation creation{this, life_.Watch()};
  if (shared.environment) {
    CreateController();
  } else if (shared.creating) {
    shared.waiting.push_back(creation);
  } else {
    shared.creating = true;
    const bool started = services_.engine.CreateEnvironment(
        userDataFolder, [&shared, creation](std::shared_ptr<platform::WebEnvironment> environment) {
          shared.OnEnvironmentCreated(std::move(environment), creation);
        });
    // An engine that cannot start never completes; a later editor tries again.
    if (!started) {
      shared.creating = false;
    }
  }
  return parentWindow;
}

void WebView2Host::CreateController() {
  SharedEnvironment& shared = services_.sharedEnvironment;
  if (!shared.environment) {
    return;
  }
  environment_ = shared.environment;
  environment_->CreateController(
      parentWindow_, [this, life = life_.Watch()](std::unique_ptr<platform::WebController> controller) {
        if (life.Alive()) OnControllerCreated(std::move(controller));
      });
}

void WebView2Host::OnControllerCreated(std::unique_ptr<platform::WebController> controller) {
  if (controller) {
    // The old view belongs to the old controller, which the next line destroys, so the pointer is
    // cleared first.
    webView_ = nullptr;
    controller_ = std::move(controller);
    webView_ = &controller_->View();
  }
  // Without a new controller and without an earlier view there is nothing to set up, and the owner
  // is not told.
  if (!webView_) {
    return;
  }
  controller_->SetVisible(visible);

  platform::WebViewSettings settings;
  settings.scriptEnabled = true;
  settings.defaultScriptDialogsEnabled = true;
  settings.webMessagesEnabled = true;
  // Read once here: a later change of allowDevTools does not reach a view that already exists.
  settings.defaultContextMenusEnabled = owner_.allowDevTools;
  settings.devToolsEnabled = owner_.allowDevTools;
  webView_->ApplySettings(settings);

  // Added before the owner can load a page, since such scripts run only in documents created after
  // they were added.
  for (const char* script : kStartScripts) {
    webView_->AddScriptAtDocumentStart(script);
  }
  webView_->SetEvents(&events_);
  if (!opaque) {
    controller_->SetTransparentBackground();
  }
  // The bounds may have been stored by UpdateBounds before this controller existed, and the parent
  // may have changed size since, so they are clamped again.
  ClampBoundsToParent();
  controller_->SetBounds(bounds_);
  // Comes last, so that an owner that navigates from this hook finds settings, scripts, events and
  // bounds in place.
  owner_.HandleViewReady();
}

void WebView2Host::CloseView() {
  if (!controller_) {
    return;
  }
  controller_->Close();
  webView_ = nullptr;
  controller_.reset();
  navigating_ = false;
  heldScripts_.Clear();
}

void WebView2Host::RunScript(const char* script, ScriptCompletion completion) {
  if (!webView_) {
    return;
  }
  const std::string_view given = script ? std::string_view(script) : std::string_view();
  const std::string_view text = IsValidUtf8(given) ? given : std::string_view();
  if (navigating_) {
    heldScripts_.Hold(text, std::move(completion));
    return;
  }
  ExecuteScript(*webView_, text, std::move(completion));
}

void WebView2Host::OnNavigationCompleted(bool success) {
  navigating_ = false;
  for (HeldScripts::Script& held : heldScripts_.TakeAll()) {
    if (!webView_) {
      return;
    }
    ExecuteScript(*webView_, held.text, std::move(held.completion));
  }
  if (success) {
    owner_.HandlePageLoaded();
  }
}

void WebView2Host::UpdateBounds(float x, float y, float width, float height, float zoom) {
  const float scale = WindowDpiScale(services_.metrics, parentWindow_);
  bounds_.left = ToInt32(std::ceil(scale * x));
  bounds_.top = ToInt32(std::ceil(scale * y));
  // Each edge is rounded up by itself, and right and bottom get one pixel more. At scale 1.5, x 10
  // and width 100 give left 15 and right 165 + 1 = 166.
  bounds_.right = PlusOne(ToInt32(std::ceil(scale * (x + width))));
  bounds_.bottom = PlusOne(ToInt32(std::ceil(scale * (y + height))));
  ClampBoundsToParent();
  if (controller_) {
    controller_->SetBoundsAndZoom(bounds_, zoom);
  }
}

void WebView2Host::ClampBoundsToParent() {
  if (parentWindow_ == 0) {
    return;
  }
  const std::optional<platform::WindowMetrics::Size> client = services_.metrics.ClientSize(parentWindow_);
  if (!client || client->width <= 0 || client->height <= 0) {
    return;
  }
  // The difference of two int32 edges can overflow int32, so it is taken in 64 bits. With left 10,
  // right 811 and a client width of 800, 801 is too wide and right becomes 810. The new edge lies
  // between the old ones, so it fits int32 again.
  if (std::int64_t{bounds_.right} - bounds_.left > client->width) {
    bounds_.right = static_cast<std::int32_t>(std::int64_t{bounds_.left} + client->width);
  }
  if (std::int64_t{bounds_.bottom} - bounds_.top > client->height) {
    bounds_.bottom = static_cast<std::int32_t>(std::int64_t{bounds_.top} + client->height);
  }
}

void WebView2Host::NavigateToFile(const char* path) {
  if (!webView_ || !path) {
    return;
  }
  const std::string text(path);
  const std::size_t separator = text.find_last_of("\\/");
  // A separator in the first position does not start a folder.
  const std::string folder = (separator == std::string::npos || separator == 0) ? std::string() : text.substr(0, separator);
  const std::string fileName = separator == std::string::npos ? text : text.substr(separator + 1);
  webView_->MapHostToFolder(kPageVirtualHost, folder);
  std::string address = PageOrigin() + "/" + fileName;
  address.resize(Utf8PrefixLength(address, kMaxPageAddressBytes));
  navigating_ = true;
  webView_->Navigate(address);
}

void WebView2Host::NavigateToHtml(const char* html) {
  if (webView_ && html) {
    navigating_ = true;
    webView_->NavigateToString(html);
  }
}

void WebView2Host::MoveFocus() {
  if (controller_) {
    controller_->MoveFocus();
  }
}

void WebView2Host::OnDownloadStarting(platform::DownloadStarting& args) {
  args.handled = true;
  if (!owner_.AllowDownloadType(args.mimeType.c_str())) {
    args.cancel = true;
  }
  const std::string fileName = SafeDownloadFileName(args.resultFilePath);
  std::string outPath = platform::PathInFolder(services_.folders.Desktop(), fileName);
  owner_.ChooseDownloadPath(fileName.c_str(), outPath);
  args.resultFilePath = IsValidUtf8(outPath) ? UnusedDownloadPath(outPath) : std::string();
  if (args.download) {
    args.download->SetEvents(&events_);
    downloads_.push_back(args.download);
  }
}

void WebView2Host::FinishDownload(platform::WebDownload& download, bool completed) {
  // Detached before the owner is told, so no later report of this download reaches the host.
  download.SetEvents(nullptr);
  std::shared_ptr<platform::WebDownload> finished;  // alive until its last report is done
  for (auto it = downloads_.begin(); it != downloads_.end(); ++it) {
    if (it->get() == &download) {
      // Ownership moves out before the entry is erased; otherwise the erase could destroy the
      // download that is still read below.
      finished = std::move(*it);
      downloads_.erase(it);
      break;
    }
  }
  const std::string path = download.ResultFilePath();
  if (completed) {
    owner_.HandleDownloadDone(path.c_str());
  } else {
    owner_.HandleDownloadFailed(path.c_str());
  }
}

}  // namespace plugkit
