#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/log_sink.h"
#include "webview/iweb_view.h"

namespace testsupport {

// An IWebView that records every hook its host calls and answers the
// questions as a test sets.
class RecordingWebViewOwner final : public plugkit::IWebView {
 public:
  void HandleViewReady() override { ++viewReady; }
  void HandlePageLoaded() override {
    ++pageLoaded;
    if (onPageLoaded) onPageLoaded();
  }
  void HandlePageMessage(const char* jsonText) override { messages.emplace_back(jsonText); }
  bool AllowNavigation(const char* uri) override {
    navigationsAsked.emplace_back(uri);
    if (!throwFromNavigation.empty()) throw std::runtime_error(throwFromNavigation);
    return allowNavigation;
  }
  void LogCaughtException(const char* boundary) noexcept override {
    char text[256];
    platform::DescribeCaughtException(boundary, text, sizeof text);
    caught.emplace_back(text);
  }
  bool AllowDownloadType(const char* mimeType) override {
    mimeTypesAsked.emplace_back(mimeType);
    return allowDownloads;
  }
  void ChooseDownloadPath(const char* fileName, std::string& outPath) override {
    namesOffered.emplace_back(fileName);
    if (!downloadFolder.empty()) {
      outPath = downloadFolder + "/" + fileName;
    }
  }
  void HandleDownloadDone(const char* path) override { done.emplace_back(path); }
  void HandleDownloadFailed(const char* path) override { failed.emplace_back(path); }
  void HandleDownloadProgress(std::int64_t received, std::int64_t total) override { progress.emplace_back(received, total); }

  bool allowNavigation = true;
  // AllowNavigation throws this text when it is not empty.
  std::string throwFromNavigation;
  bool allowDownloads = true;
  // When set, downloads go there instead of the default place.
  std::string downloadFolder;

  int viewReady = 0;
  int pageLoaded = 0;
  // Called by HandlePageLoaded when set.
  std::function<void()> onPageLoaded;
  std::vector<std::string> messages;
  // What LogCaughtException was told, as its descriptions.
  std::vector<std::string> caught;
  std::vector<std::string> navigationsAsked;
  std::vector<std::string> mimeTypesAsked;
  std::vector<std::string> namesOffered;
  std::vector<std::string> done;
  std::vector<std::string> failed;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
};

}  // namespace testsupport
