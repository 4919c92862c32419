/*
 * Answers window metrics from tables a test fills, giving nothing for a window that has no entry,
 * and records each address or file before reporting success or, with fail set, failure.
 */
#include "platform/fake/fake_web_services.h"

namespace platform {

std::optional<int> FakeWindowMetrics::Dpi(NativeWindow window) const {
  const auto found = dpi.find(window);
  return found == dpi.end() ? std::nullopt : std::optional<int>(found->second);
}

std::optional<WindowMetrics::Size> FakeWindowMetrics::ClientSize(NativeWindow window) const {
  const auto found = clientSize.find(window);
  return found == clientSize.end() ? std::nullopt : std::optional<Size>(found->second);
}

bool FakeShell::OpenWebAddress(const char* uri) {
  opened.emplace_back(uri);
  return !fail;
}

bool FakeShell::OpenLocalFile(const char* path) {
  openedFiles.emplace_back(path);
  return !fail;
}

}  // namespace platform
