/*
 * Turns a window's client area into PNG bytes in memory, writes them to a file on request and
 * makes time-stamped file names. CaptureWindowToPng builds on CaptureWindowPng, so a failed
 * capture or encoding ends before the target file is touched.
 */
#include "app/window_screenshot.h"

#include <stb_image_write.h>

#include "platform/file_io.h"
#include "platform/path_in_folder.h"

namespace plugkit {
namespace {

// The encoder hands over its output here; context is the vector passed to stbi_write_png_to_func.
// Appending keeps the result right however many pieces arrive.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CaptureWindowPng(platform::WindowCapture& capture,
                                                          platform::NativeWindow window) {
  if (window == 0) return std::nullopt;
  std::optional<platform::CapturedImage> image = capture.CaptureClientArea(window);
  // The exact size keeps the loop's i + 3 and the encoder's reads inside the buffer: at 4 bytes a
  // pixel, 100 by 50 needs 20000 bytes.
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->pixels.size() != static_cast<std::size_t>(image->width) * image->height * 4) {
    return std::nullopt;
  }
  // Blue, green, red, unused become red, green, blue, opaque.
  for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
    std::swap(image->pixels[i], image->pixels[i + 2]);
    image->pixels[i + 3] = 255;
  }
  std::vector<std::uint8_t> png;
  if (stbi_write_png_to_func(&AppendBytes, &png, image->width, image->height, 4, image->pixels.data(),
                             image->width * 4) == 0 ||
      png.empty()) {
    return std::nullopt;
  }
  return png;
}

bool CaptureWindowToPng(platform::WindowCapture& capture, platform::NativeWindow window, const std::string& path) {
  if (path.empty()) return false;
  const std::optional<std::vector<std::uint8_t>> png = CaptureWindowPng(capture, window);
  return png && platform::WriteFileReplacing(path, png->data(), png->size());
}

std::string ScreenshotFileName(const std::string& temporaryFolder, const std::tm& localTime) {
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &localTime) == 0) return std::string();
  std::string name = platform::PathInFolder(temporaryFolder, std::string("Orrinvale_screenshot_") + stamp + ".png");
  // The limit applies to the whole path, folder included, counted in bytes.
  return name.size() > kMaxScreenshotPathLength ? std::string() : name;
}

}  // namespace plugkit
