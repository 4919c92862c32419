#include "platform/webhost/hosted_view.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/linux/x11_window_metrics.h"
#include "platform/webhost/webhost_session.h"

namespace platform {

HostedView::HostedView(WebHostSession& session, std::uint32_t id, std::unique_ptr<WebKitWebController> controller,
                       NativeWindow parentWindow)
    : session_(session), id_(id), controller_(std::move(controller)), parentWindow_(parentWindow) {
  controller_->SetEvents(this);
  g_signal_connect(controller_->WebKitView(), "button-press-event", G_CALLBACK(OnButtonPress), this);

  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_error_trap_push(display);
    parent_ = gdk_x11_window_foreign_new_for_display(display, parentWindow_);
    if (parent_) {
      gdk_window_set_events(parent_, static_cast<GdkEventMask>(gdk_window_get_events(parent_) | GDK_STRUCTURE_MASK));
      gdk_window_add_filter(parent_, OnParentEvent, this);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
  }
  const X11WindowMetrics metrics;
  const auto size = metrics.ClientSize(parentWindow_);
  if (size) {
    ParentResized(size->width, size->height);
  }
  if (!mapWatcher_.Viewable()) ShowAsWanted();
}

HostedView::~HostedView() {
  // Downloads are shared and may outlive this view, so they must not keep a pointer to it.
  for (const auto& [id, download] : downloads_) download->SetEvents(nullptr);
  if (parent_) {
    gdk_window_remove_filter(parent_, OnParentEvent, this);
    g_object_unref(parent_);
  }
  // Disconnected while the controller still has its widget; a later click would otherwise reach a
  // destroyed object.
  g_signal_handlers_disconnect_by_data(controller_->WebKitView(), this);
  controller_->Close();
}

void HostedView::SetBounds(const webhost::SetBounds& bounds) {
  // The request is kept unclamped, so a parent that grows again gives back the full size: with 0
  // to 800 requested, a parent 600 wide shows 600, and one 1000 wide shows 800.
  requested_ = bounds;
  boundsSet_ = true;
  ApplyBounds();
}

void HostedView::SetVisible(bool visible) {
  wanted_ = visible;
  ShowAsWanted();
}

void HostedView::ShowAsWanted() { controller_->SetVisible(wanted_ && mapWatcher_.Viewable()); }

void HostedView::ApplyBounds() {
  // The constructor reports the parent's size before the plug-in has asked for any bounds; nothing
  // is placed until then.
  if (!boundsSet_) {
    return;
  }
  WebBounds bounds{requested_.left, requested_.top, requested_.right, requested_.bottom};
  // Limits the extent and keeps the left edge: left 100 and right 900 in a parent 600 wide give
  // right 700. The subtraction is done in 64 bits because extreme edges would overflow 32. A
  // parent size of 0 means not known, and then nothing is clamped.
  if (parentWidth_ > 0 && std::int64_t{bounds.right} - bounds.left > parentWidth_) bounds.right = bounds.left + parentWidth_;
  if (parentHeight_ > 0 && std::int64_t{bounds.bottom} - bounds.top > parentHeight_) bounds.bottom = bounds.top + parentHeight_;
  if (requested_.zoomFactor > 0) {
    controller_->SetBoundsAndZoom(bounds, requested_.zoomFactor);
  } else {
    controller_->SetBounds(bounds);
  }
}

void HostedView::ParentResized(int width, int height) {
  // ConfigureNotify also comes when the window only moves; an unchanged size needs neither a new
  // layout nor a message.
  if (width == parentWidth_ && height == parentHeight_) {
    return;
  }
  parentWidth_ = width;
  parentHeight_ = height;
  ApplyBounds();
  const X11WindowMetrics metrics;
  // A dpi of 0 tells the receiver that the value could not be read.
  session_.Send(webhost::ParentGeometry{parentWindow_, width, height, metrics.Dpi(parentWindow_).value_or(0)});
}

GdkFilterReturn HostedView::OnParentEvent(GdkXEvent* event, GdkEvent*, gpointer data) {
  auto* self = static_cast<HostedView*>(data);
  const auto* xevent = static_cast<const XEvent*>(event);
  if (xevent->type == ConfigureNotify && xevent->xconfigure.window == self->parentWindow_) {
    self->ParentResized(xevent->xconfigure.width, xevent->xconfigure.height);
  }
  return GDK_FILTER_CONTINUE;
}

gboolean HostedView::OnButtonPress(GtkWidget*, GdkEvent*, gpointer data) {
  // Nobody embeds the view by XEmbed, so nobody else hands it the focus.
  static_cast<HostedView*>(data)->controller_->MoveFocus();
  // FALSE lets the click travel on to the page.
  return FALSE;
}

void HostedView::OnWebMessageReceived(const WebMessage& message) {
  session_.Send(webhost::WebMessage{id_, message.json, message.sourceOrigin});
}

void HostedView::OnNavigationCompleted(bool success) { session_.Send(webhost::NavigationCompleted{id_, success}); }

void HostedView::OnNewWindowRequested(NewWindowRequest& request) {
  session_.Send(webhost::NewWindowRequested{id_, request.uri});
}

// The engine asks only through the Decide forms below.
void HostedView::OnPermissionRequested(PermissionRequest&) {}
void HostedView::OnNavigationStarting(NavigationStarting&) {}
void HostedView::OnDownloadStarting(DownloadStarting&) {}

void HostedView::DecideNavigationStarting(NavigationStarting navigation, Answer<NavigationStarting> answer) {
  // Shared because both callbacks and the send at the end use the same event and answer.
  auto shared = std::make_shared<std::pair<NavigationStarting, Answer<NavigationStarting>>>(std::move(navigation),
                                                                                            std::move(answer));
  const std::uint32_t request = session_.Ask(
      [shared](std::string_view payload) {
        const auto decided = DecodeMessage<webhost::NavigationDecided>(payload);
        // A reply that cannot be decoded counts as a refusal, as does the second callback, which
        // settles the question without a reply.
        shared->first.cancel = !decided || decided->cancel;
        shared->second(shared->first);
      },
      [shared] {
        shared->first.cancel = true;
        shared->second(shared->first);
      });
  session_.Send(webhost::NavigationStarting{id_, request, shared->first.uri});
}

void HostedView::DecidePermissionRequested(PermissionRequest asked, Answer<PermissionRequest> answer) {
  auto shared = std::make_shared<std::pair<PermissionRequest, Answer<PermissionRequest>>>(std::move(asked),
                                                                                          std::move(answer));
  const std::uint32_t request = session_.Ask(
      [shared](std::string_view payload) {
        const auto decided = DecodeMessage<webhost::PermissionDecided>(payload);
        // The state arrives as a plain number and is checked before the cast: 1 becomes Allow,
        // while 7 lies above Deny (2) and is turned into Deny.
        const bool known = decided && decided->state <= static_cast<std::uint32_t>(PermissionState::Deny);
        shared->first.state = known ? static_cast<PermissionState>(decided->state) : PermissionState::Deny;
        shared->second(shared->first);
      },
      [shared] {
        shared->first.state = PermissionState::Deny;
        shared->second(shared->first);
      });
  session_.Send(webhost::PermissionRequested{id_, request, static_cast<std::uint32_t>(shared->first.kind), shared->first.origin});
}

void HostedView::DecideDownloadStarting(DownloadStarting download, Answer<DownloadStarting> answer) {
  const std::uint32_t downloadId = session_.NewDownloadId();
  if (download.download) {
    // Must happen before the event is moved into the shared pair, which empties download. The map
    // entry keeps the download alive and gives its later events their id.
    downloads_[downloadId] = download.download;
    download.download->SetEvents(this);
  }
  auto shared = std::make_shared<std::pair<DownloadStarting, Answer<DownloadStarting>>>(std::move(download),
                                                                                        std::move(answer));
  const std::uint32_t request = session_.Ask(
      [shared](std::string_view payload) {
        const auto decided = DecodeMessage<webhost::DownloadDecided>(payload);
        DownloadStarting& starting = shared->first;
        starting.cancel = !decided || decided->cancel;
        starting.handled = decided && decided->handled;
        // Without a readable reply the path is emptied as well, so no proposed file name survives
        // the cancel.
        starting.resultFilePath = decided ? decided->resultFilePath : std::string();
        shared->second(starting);
      },
      [shared] {
        shared->first.cancel = true;
        shared->second(shared->first);
      });
  session_.Send(webhost::DownloadStarting{id_, request, downloadId, shared->first.mimeType, shared->first.resultFilePath});
}

// Looks the download up by object identity. The result 0 stands for unknown, and both event
// handlers below then send nothing.
std::uint32_t HostedView::DownloadId(WebDownload& download) const {
  for (const auto& [id, known] : downloads_) {
    if (known.get() == &download) return id;
  }
  return 0;
}

void HostedView::OnBytesReceivedChanged(WebDownload& download) {
  if (const std::uint32_t id = DownloadId(download)) {
    session_.Send(webhost::DownloadProgress{id, download.BytesReceived(), download.TotalBytesToReceive()});
  }
}

void HostedView::OnStateChanged(WebDownload& download) {
  const std::uint32_t id = DownloadId(download);
  // Only an end is reported here; progress goes out through OnBytesReceivedChanged.
  if (id == 0 || download.State() == WebDownloadState::InProgress) {
    return;
  }
  // State travels as its enum number: 1 for Interrupted, 2 for Completed. Everything is read from
  // the download before the erase below, which may release the last reference and destroy it.
  session_.Send(webhost::DownloadEnded{id, static_cast<std::uint32_t>(download.State()), download.BytesReceived(),
                                       download.TotalBytesToReceive(), download.ResultFilePath()});
  download.SetEvents(nullptr);
  downloads_.erase(id);
}

}  // namespace platform
