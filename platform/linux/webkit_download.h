#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/web_download.h"
#include "platform/web_view_events.h"

namespace platform {

// One WebKitDownload behind the WebDownload interface. It keeps itself
// alive until the download has failed or finished; the destination is set
// only once the handler has decided not to cancel.
class WebKitWebDownload final : public WebDownload, public std::enable_shared_from_this<WebKitWebDownload> {
 public:
  // The event sink of a view; empty once the view is closed.
  using EventsSlot = std::shared_ptr<WebViewEvents*>;

  // Asks the sink in viewEvents where the download goes once WebKit knows
  // its name and type; without a sink by then it is cancelled.
  static void Start(WebKitDownload* download, const EventsSlot& viewEvents);
  ~WebKitWebDownload() override;

  void SetEvents(WebDownloadEvents* events) override { events_ = events; }
  std::int64_t BytesReceived() const override;
  std::int64_t TotalBytesToReceive() const override;
  WebDownloadState State() const override { return state_; }
  std::string ResultFilePath() const override { return resultFilePath_; }

 private:
  WebKitWebDownload(WebKitDownload* download, const EventsSlot& viewEvents);

  static gboolean OnDecideDestination(WebKitDownload*, gchar* suggestedName, gpointer self);
  static void OnReceivedData(WebKitDownload*, guint64, gpointer self);
  static void OnFailed(WebKitDownload*, GError*, gpointer self);
  static void OnFinished(WebKitDownload*, gpointer self);
  // Sets the destination, or cancels, as the handler decided.
  void Decide(const DownloadStarting& decided);
  // Reports the end once and lets the object go.
  void End(WebDownloadState state);

  WebKitDownload* const download_;
  std::weak_ptr<WebViewEvents*> viewEvents_;
  WebDownloadEvents* events_ = nullptr;
  WebDownloadState state_ = WebDownloadState::InProgress;
  std::string resultFilePath_;
  std::shared_ptr<WebKitWebDownload> self_;
};

}  // namespace platform
