#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/native_window.h"
#include "platform/window_capture.h"

namespace plugkit {

// The captures run on the UI thread, which owns the window; the file name
// is text only, for any thread.
//
// The longest screenshot file name the Save Screenshot command makes.
inline constexpr std::size_t kMaxScreenshotPathLength = 512;

// The window's client area as PNG bytes, fully opaque; nothing when the
// window is missing, has no area, or could not be read or encoded.
std::optional<std::vector<std::uint8_t>> CaptureWindowPng(platform::WindowCapture& capture,
                                                          platform::NativeWindow window);
// Writes the PNG to path, replacing the file there in one step; false when
// nothing was written.
bool CaptureWindowToPng(platform::WindowCapture& capture, platform::NativeWindow window, const std::string& path);
// "<folder>/Orrinvale_screenshot_<YYYYmmdd_HHMMSS>.png"; empty when it would
// be longer than kMaxScreenshotPathLength.
std::string ScreenshotFileName(const std::string& temporaryFolder, const std::tm& localTime);

}  // namespace plugkit
