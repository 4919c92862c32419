/*
 * Supplies the immediate form of the three decisions: the handler edits the by-value event in
 * place, and answer receives that same event before the call returns.
 */
#include "platform/web_view_events.h"

#include <utility>

namespace platform {

void WebViewEvents::DecideNavigationStarting(NavigationStarting navigation, Answer<NavigationStarting> answer) {
  OnNavigationStarting(navigation);
  answer(navigation);
}

void WebViewEvents::DecidePermissionRequested(PermissionRequest request, Answer<PermissionRequest> answer) {
  OnPermissionRequested(request);
  answer(request);
}

void WebViewEvents::DecideDownloadStarting(DownloadStarting download, Answer<DownloadStarting> answer) {
  OnDownloadStarting(download);
  answer(download);
}

}  // namespace platform
