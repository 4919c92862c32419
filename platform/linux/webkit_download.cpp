/*
 * Follows one WebKit download and reports its progress and end. The signals carry a raw pointer to
 * the object, which self_ keeps alive until End. When WebKit asks for a destination, the view's
 * sink gets a proposal and answers through Decide, at once or later. After End, only references
 * held elsewhere keep the object.
 */
#include "platform/linux/webkit_download.h"

#include <memory>

namespace platform {
namespace {

// Falls back to the home folder when no download folder is configured. The result is copied into a
// string before the GLib buffer is freed.
std::string ProposedPath(const gchar* suggestedName) {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::unique_ptr<gchar, decltype(&g_free)> path(
      g_build_filename(folder ? folder : g_get_home_dir(), suggestedName ? suggestedName : "", nullptr), g_free);
  return path.get();
}

}  // namespace

void WebKitWebDownload::Start(WebKitDownload* download, const EventsSlot& viewEvents) {
  std::shared_ptr<WebKitWebDownload> made(new WebKitWebDownload(download, viewEvents));
  // Set only after construction, since shared_from_this needs an owning shared_ptr to exist.
  made->self_ = made;
}

WebKitWebDownload::WebKitWebDownload(WebKitDownload* download, const EventsSlot& viewEvents)
    : download_(WEBKIT_DOWNLOAD(g_object_ref(download))), viewEvents_(viewEvents) {
  g_signal_connect(download_, "decide-destination", G_CALLBACK(OnDecideDestination), this);
  g_signal_connect(download_, "received-data", G_CALLBACK(OnReceivedData), this);
  g_signal_connect(download_, "failed", G_CALLBACK(OnFailed), this);
  g_signal_connect(download_, "finished", G_CALLBACK(OnFinished), this);
}

WebKitWebDownload::~WebKitWebDownload() {
  // WebKit may hold the download longer than this object lives; a handler left connected would
  // then run on freed memory.
  g_signal_handlers_disconnect_by_data(download_, this);
  g_object_unref(download_);
}

std::int64_t WebKitWebDownload::BytesReceived() const {
  return static_cast<std::int64_t>(webkit_download_get_received_data_length(download_));
}

std::int64_t WebKitWebDownload::TotalBytesToReceive() const {
  WebKitURIResponse* response = webkit_download_get_response(download_);
  const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
  // WebKit gives 0 for an unknown length, so -1 stands for unknown; an empty file reports -1 too.
  return length == 0 ? -1 : static_cast<std::int64_t>(length);
}

gboolean WebKitWebDownload::OnDecideDestination(WebKitDownload*, gchar* suggestedName, gpointer data) {
  auto* self = static_cast<WebKitWebDownload*>(data);
  WebKitURIResponse* response = webkit_download_get_response(self->download_);
  const gchar* mimeType = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  DownloadStarting starting{mimeType ? mimeType : "", ProposedPath(suggestedName), self->shared_from_this()};
  const EventsSlot viewEvents = self->viewEvents_.lock();
  // WebKit waits for the destination, which may be set after this returns.
  const auto decide = [self = self->shared_from_this()](const DownloadStarting& decided) { self->Decide(decided); };
  if (viewEvents && *viewEvents) {
    (*viewEvents)->DecideDownloadStarting(std::move(starting), decide);
  } else {
    decide(starting);
  }
  return TRUE;
}

void WebKitWebDownload::Decide(const DownloadStarting& decided) {
  // An answer that comes after the end must not touch the finished download.
  if (state_ != WebDownloadState::InProgress) {
    return;
  }
  resultFilePath_ = decided.resultFilePath;
  // This engine has no download interface of its own.
  const bool cancel = decided.cancel || !decided.handled;
  // The conversion gives null for a relative path, so that cancels the download just as an empty
  // path does.
  std::unique_ptr<gchar, decltype(&g_free)> uri(
      decided.resultFilePath.empty() ? nullptr : g_filename_to_uri(decided.resultFilePath.c_str(), nullptr, nullptr),
      g_free);
  if (cancel || !uri) {
    // Cancelling makes WebKit emit "failed", so the state becomes Interrupted through OnFailed and
    // is not set here.
    webkit_download_cancel(download_);
    return;
  }
  // With overwriting off, a file already at the destination makes the download fail instead of
  // being replaced.
  webkit_download_set_allow_overwrite(download_, FALSE);
  webkit_download_set_destination(download_, uri.get());
}

void WebKitWebDownload::OnReceivedData(WebKitDownload*, guint64, gpointer data) {
  auto* self = static_cast<WebKitWebDownload*>(data);
  if (self->events_) {
    self->events_->OnBytesReceivedChanged(*self);
  }
}

void WebKitWebDownload::OnFailed(WebKitDownload*, GError*, gpointer data) {
  static_cast<WebKitWebDownload*>(data)->End(WebDownloadState::Interrupted);
}

void WebKitWebDownload::OnFinished(WebKitDownload*, gpointer data) {
  // "finished" follows "failed" too.
  static_cast<WebKitWebDownload*>(data)->End(WebDownloadState::Completed);
}

void WebKitWebDownload::End(WebDownloadState state) {
  // The first end wins: after a failure, "finished" finds Interrupted and leaves it so.
  if (state_ != WebDownloadState::InProgress) {
    return;
  }
  // Moving self_ into a local breaks the self-reference but holds the object until this returns,
  // even if the handler drops its own reference.
  const std::shared_ptr<WebKitWebDownload> keep = std::move(self_);
  state_ = state;
  viewEvents_.reset();
  if (events_) {
    events_->OnStateChanged(*this);
  }
}

}  // namespace platform
