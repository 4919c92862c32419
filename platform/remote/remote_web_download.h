#pragma once

#include <cstdint>
#include <string>

#include "platform/web_download.h"

namespace platform {

// A download the page started in the editor helper, as the helper reports
// it. UI thread only.
class RemoteWebDownload final : public WebDownload {
 public:
  explicit RemoteWebDownload(std::string resultFilePath) : resultFilePath_(std::move(resultFilePath)) {}

  void SetEvents(WebDownloadEvents* events) override { events_ = events; }
  std::int64_t BytesReceived() const override { return bytesReceived_; }
  std::int64_t TotalBytesToReceive() const override { return totalBytes_; }
  WebDownloadState State() const override { return state_; }
  std::string ResultFilePath() const override { return resultFilePath_; }

  void SetResultFilePath(std::string path) { resultFilePath_ = std::move(path); }
  // Tells the sink that is set.
  void Progress(std::int64_t bytesReceived, std::int64_t totalBytes);
  // Moves to an end state once and tells the sink that is set.
  void End(WebDownloadState state, std::int64_t bytesReceived, std::int64_t totalBytes, std::string resultFilePath);

 private:
  WebDownloadEvents* events_ = nullptr;
  std::int64_t bytesReceived_ = 0;
  std::int64_t totalBytes_ = -1;
  WebDownloadState state_ = WebDownloadState::InProgress;
  std::string resultFilePath_;
};

}  // namespace platform
