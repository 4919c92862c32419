// The synthesizer's side of its page: the idle tick that feeds the page,
// the page's tagged messages, and the web view's page-load and download
// reports.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/log_sink.h"
#include "platform/path_in_folder.h"
#include "platform/shell.h"
#include "platform/user_folders.h"
#include "synth/maker_page.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "synth/page_messages.h"
#include "synth/page_msg_tag.h"
#include "synth/synth_state_chunk.h"
#include "webview/download_file_name.h"
#include "webview/html_escape.h"
#include "webview/page_scripts.h"
#include "core/utf8_text.h"

using plugkit::PageMsgTag;

namespace {

// Ticks after a page load that move the keyboard focus into the view again,
// besides the load itself: hosts take the focus back while they settle.
constexpr std::int32_t kFocusTicksAfterLoad = 6;
constexpr std::size_t kDownloadNoticeMaxBytes = 64;

std::size_t ScriptLimit(const Orrinvale& synth) {
  return static_cast<std::size_t>(std::max<std::int32_t>(synth.maxScriptLength, 0));
}

void MoveFocusIntoView(Orrinvale& synth) {
  if (plugkit::WebViewHost* host = synth.Host()) {
    host->MoveFocus();
  }
}

// The parameters that the state brought, the page state it held and its
// sample go to the page. The visualizer parameters too: the page is all
// they are for.
void ResyncPageAfterStateLoad(Orrinvale& synth) {
  synth.pageResyncPending = false;
  const std::size_t limit = ScriptLimit(synth);
  for (int i = 0; i < kOrrinvaleParamCount; ++i) {
    const plugkit::IParam* param = synth.GetParam(i);
    synth.RunScript(plugkit::ParamValueScript(i, param->Normalize(param->value.load()), limit).c_str());
  }
  const std::string_view pageState(synth.pageStateResend.c_str());
  if (!pageState.empty()) {
    plugkit::PushPageText(synth, PageMsgTag::kMsgRestorePageState, pageState);
  }
  if (!synth.samplePath.empty()) {
    // LoadSampleFile rewrites samplePath, so it gets a copy.
    const std::string path = synth.samplePath;
    synth.LoadSampleFile(path.c_str());
  }
}

void ReportGrainActivity(Orrinvale& synth) {
  const std::int32_t started = synth.grainEngine.grainCount.exchange(0);
  if (started > 0) {
    plugkit::PushGrainActivity(synth, started, synth.grainEngine.lastGrainPan.load(std::memory_order_relaxed));
  }
}

void ReportScope(Orrinvale& synth) {
  plugkit::ScopeWindow window;
  plugkit::CopyScopeWindow(synth.scopeRings, window);
  plugkit::PushScopeWindow(synth, window);
}

std::string VersionLabelScript(std::int32_t versionCode) {
  char script[128];
  std::snprintf(script, sizeof(script), "if (typeof SetVersionLabel === 'function') { SetVersionLabel('%d.%d.%d'); }",
                (versionCode >> 16) & 0xFF, (versionCode >> 8) & 0xFF, versionCode & 0xFF);
  return script;
}

// The line that replaces the page when a download ends: lead, path and a
// line break, cut to 64 bytes (never inside a character), then escaped,
// since the path is shown as HTML.
std::string DownloadNotice(std::string_view lead, const char* path) {
  std::string text(lead);
  text += path != nullptr ? path : "";
  text += '\n';
  text.resize(plugkit::Utf8PrefixLength(text, kDownloadNoticeMaxBytes));
  return plugkit::HtmlEscape(text);
}

void ShowDownloadNotice(Orrinvale& synth, std::string_view lead, const char* path) {
  if (plugkit::WebViewHost* host = synth.Host()) {
    host->NavigateToHtml(DownloadNotice(lead, path).c_str());
  }
}

}  // namespace

void Orrinvale::OnIdleTick() {
  if (!pageLoaded) {
    return;
  }
  if (focusCountdown > 0) {
    --focusCountdown;
    MoveFocusIntoView(*this);
  }
  if (pendingDialog != kDialogNone) {
    RunPendingDialog();
  }
  if (pageResyncPending) {
    ResyncPageAfterStateLoad(*this);
  }
  if (pageShown) {
    spectrumSender.SendQueuedPackets(*this);
    ReportGrainActivity(*this);
    ReportScope(*this);
  } else {
    // What happened while hidden is not shown later in one burst.
    spectrumSender.DiscardQueuedPackets();
    grainEngine.grainCount.exchange(0);
  }
  if constexpr (kOrrinvaleKeepsAutosave) WriteAutosaveWhenDue();
}

bool Orrinvale::HandleMessage(int msgTag, int, int dataSize, const void* data) {
  switch (static_cast<PageMsgTag>(msgTag)) {
    case PageMsgTag::kMsgSampleData: {
      const bool loaded =
          data != nullptr && dataSize > 0 && sampleSlots.LoadFromMemory(data, static_cast<std::size_t>(dataSize));
      plugkit::PushSampleLoaded(*this, loaded);
      if (loaded) {
        samplePath.clear();  // the sample no longer comes from a file
      }
      return true;
    }
    case PageMsgTag::kMsgOpenSampleDialog:
      pendingDialog = kDialogOpenSample;
      return true;
    case PageMsgTag::kMsgPageVisibility:
      if (data != nullptr && dataSize >= 1) pageShown = *static_cast<const std::uint8_t*>(data) == 1;
      return true;
    case PageMsgTag::kMsgStorePageState: {
      // Data that did not decode would wipe the stored state: it is kept.
      if (dataSize == plugkit::kUndecodableMessageData) return true;
      std::string text = plugkit::PageStateFromPayload(data, dataSize);
      // Longer than a state chunk gives back: it would be saved and never
      // restored, so the stored state stays.
      if (text.size() > static_cast<std::size_t>(kMaxPageStateBytes)) {
        log.Write(platform::LogLevel::Warning, "Page state of %zu bytes refused: a saved state keeps at most %d",
                  text.size(), kMaxPageStateBytes);
        return true;
      }
      pageState = std::move(text);
      if constexpr (kOrrinvaleKeepsAutosave) {
        if (autosaveArmed) autosaveDirty = true;
      }
      return true;
    }
    case PageMsgTag::kMsgSaveProjectDialog:
      pendingDialog = kDialogSaveProject;
      return true;
    case PageMsgTag::kMsgOpenProjectDialog:
      pendingDialog = kDialogOpenProject;
      return true;
    case PageMsgTag::kMsgOpenProductPage:
      plugkit::OpenMakerInstrumentsPage(services.shell);
      return true;
    default:
      return false;
  }
}

void Orrinvale::HandlePageLoaded() {
  OrrinvaleApiBase::HandlePageLoaded();
  RunScript(VersionLabelScript(versionCode).c_str());
  // An editor opened again shows the view the page left: its view state
  // lives here, not in the page.
  const std::string_view view(pageState.c_str());
  if (!view.empty()) {
    plugkit::PushPageText(*this, PageMsgTag::kMsgRestorePageState, view);
  }
  MoveFocusIntoView(*this);
  focusCountdown = kFocusTicksAfterLoad;
  pageLoaded = true;
  if constexpr (kOrrinvaleKeepsAutosave) {
    // A change of the last second is in the file before the file is read
    // again.
    WritePendingAutosave();
    LoadAutosave();
    autosaveArmed = true;
  }
}

bool Orrinvale::AllowDownloadType(const char* mimeType) {
  return mimeType == nullptr || std::strcmp(mimeType, "text/html") != 0;
}

void Orrinvale::ChooseDownloadPath(const char* fileName, std::string& outPath) {
  const platform::UserFolders* folders = services.userFolders;
  const std::string desktop = folders != nullptr ? folders->Desktop() : std::string();
  if (desktop.empty()) {
    return;  // the host's choice stands
  }
  // A safe name is at most 255 bytes, within the 256 the path may add.
  outPath = platform::PathInFolder(desktop, plugkit::SafeDownloadFileName(fileName != nullptr ? fileName : ""));
}

void Orrinvale::HandleDownloadDone(const char* path) { ShowDownloadNotice(*this, "Downloaded file to ", path); }

void Orrinvale::HandleDownloadFailed(const char* path) {
  ShowDownloadNotice(*this, "Failed to download file to ", path);
}
