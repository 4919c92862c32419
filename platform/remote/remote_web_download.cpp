/*
 * Stores the helper's new figures first and calls the sink last, so a sink that reads the download
 * back sees them.
 */
#include "platform/remote/remote_web_download.h"

namespace platform {

void RemoteWebDownload::Progress(std::int64_t bytesReceived, std::int64_t totalBytes) {
  bytesReceived_ = bytesReceived;
  totalBytes_ = totalBytes;
  if (events_) events_->OnBytesReceivedChanged(*this);
}

void RemoteWebDownload::End(WebDownloadState state, std::int64_t bytesReceived, std::int64_t totalBytes,
                            std::string resultFilePath) {
  // After Completed, a later Interrupted changes nothing and calls no sink.
  if (state_ != WebDownloadState::InProgress || state == WebDownloadState::InProgress) return;
  state_ = state;
  bytesReceived_ = bytesReceived;
  totalBytes_ = totalBytes;
  resultFilePath_ = std::move(resultFilePath);
  if (events_) events_->OnStateChanged(*this);
}

}  // namespace platform
