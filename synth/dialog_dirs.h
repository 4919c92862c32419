#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The folders the file dialogs last used, remembered across runs in
// "dialogdirs.txt" in the product's data folder: line 1 the audio folder,
// line 2 the project folder, each with its trailing '/', each ended by a
// line feed; a folder not chosen yet is an empty line.
struct DialogDirs {
  std::string audioFolder;
  std::string projectFolder;
};

// Larger files are not the program's and are not read.
inline constexpr std::int64_t kMaxDialogDirsBytes = 16384;

// "<product data folder>/dialogdirs.txt"; empty when localAppData is.
std::string DialogDirsFilePath(const std::string& localAppData);

// The first two lines, each cut at its first CR, LF or NUL; a missing line
// gives an empty folder.
DialogDirs ParseDialogDirs(std::string_view text);

// Both lines, each ended by a line feed. A folder holding a line break is
// written as an empty line: it would end its line early and push the next
// folder out of place.
std::string FormatDialogDirs(const DialogDirs& dirs);

// The folders in the file; nothing when it is missing, not a regular file,
// larger than kMaxDialogDirsBytes or unreadable.
std::optional<DialogDirs> ReadDialogDirsFile(const std::string& path);

// Creates the file's folder with every missing parent, then replaces the
// file whole. False when it was not written; then `failure`, when given,
// says why in words for the user.
bool WriteDialogDirsFile(const std::string& path, const DialogDirs& dirs, std::string* failure = nullptr);
