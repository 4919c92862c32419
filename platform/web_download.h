#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class WebDownloadState { InProgress, Interrupted, Completed };

class WebDownload;

// Receives the progress of downloads. UI thread.
class WebDownloadEvents {
 public:
  virtual ~WebDownloadEvents() = default;
  virtual void OnBytesReceivedChanged(WebDownload& download) = 0;
  // The download is interrupted, completed or still in progress.
  virtual void OnStateChanged(WebDownload& download) = 0;
};

// One download the page started. UI thread only.
class WebDownload {
 public:
  virtual ~WebDownload() = default;

  // Events go to events from now on (nullptr: to nobody); the sink must stay
  // alive while set.
  virtual void SetEvents(WebDownloadEvents* events) = 0;
  virtual std::int64_t BytesReceived() const = 0;
  // -1 when the size is not known.
  virtual std::int64_t TotalBytesToReceive() const = 0;
  virtual WebDownloadState State() const = 0;
  // The file the download is (or was to be) written to.
  virtual std::string ResultFilePath() const = 0;
};

}  // namespace platform
