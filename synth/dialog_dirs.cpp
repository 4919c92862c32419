/*
 * Converts the two remembered dialog folders to a short text and back, and loads or stores it
 * through the platform file calls; parser and formatter must keep the same line order.
 */
#include "synth/dialog_dirs.h"

#include <cstdint>
#include <vector>

#include "platform/file_io.h"
#include "platform/path_in_folder.h"
#include "synth/product_data_folder.h"

namespace {

// Splits off the line at the front of `text`, without its ending.
std::string TakeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  // Without a line feed `end` is npos: the line is all that remains, `text` becomes empty, and
  // later calls return empty strings.
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
  // stop before it.
  return std::string(line.substr(0, line.find_first_of(std::string_view("\r\n\0", 3))));
}

// The result points into `folder` and must not outlive it.
std::string_view Keepable(const std::string& folder) {
  return folder.find_first_of("\r\n") == std::string::npos ? std::string_view(folder) : std::string_view();
}

}  // namespace

std::string DialogDirsFilePath(const std::string& localAppData) {
  return platform::PathInFolder(ProductDataFolder(localAppData), "dialogdirs.txt");
}

DialogDirs ParseDialogDirs(std::string_view text) {
  DialogDirs dirs;
  dirs.audioFolder = TakeLine(text);
  dirs.projectFolder = TakeLine(text);
  return dirs;
}

std::string FormatDialogDirs(const DialogDirs& dirs) {
  std::string text;
  text.append(Keepable(dirs.audioFolder)).append("\n");
  text.append(Keepable(dirs.projectFolder)).append("\n");
  return text;
}

std::optional<DialogDirs> ReadDialogDirsFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadRegularFile(path, kMaxDialogDirsBytes, bytes)) return std::nullopt;
  // Parsing copies the lines into strings, so the result doesn't refer to `bytes`.
  return ParseDialogDirs({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

bool WriteDialogDirsFile(const std::string& path, const DialogDirs& dirs, std::string* failure) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    if (failure) *failure = "The path names no folder";
    return false;
  }
  // For "a/b/dialogdirs.txt" the folder passed is "a/b".
  if (!platform::CreateFolderWithParents(path.substr(0, slash), failure)) return false;
  const std::string text = FormatDialogDirs(dirs);
  return platform::WriteFileReplacing(path, text.data(), text.size(), failure);
}
