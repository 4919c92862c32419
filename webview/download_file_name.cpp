/*
 * Makes file names for downloads. SafeDownloadFileName reduces a proposed path to one cleaned
 * name, and UnusedDownloadPath takes a full path and numbers its name until IsFree finds no entry
 * there. Both split the name at ExtensionDot and let FitName shorten the stem before the
 * extension, so a long name keeps its type.
 */
#include "webview/download_file_name.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/utf8_text.h"

namespace plugkit {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
// A longer "extension" is just a dot inside the name.
constexpr std::size_t kMaxKeptExtensionBytes = 32;

bool IsControl(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    return lead < 0x20 || lead == 0x7F;
  }
  // U+0080 to U+009F.
  return character.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

// The position of the extension's dot, npos when the name has none (a dot
// in the first position starts no extension).
std::size_t ExtensionDot(const std::string& name) {
  // The last dot counts: "a.tar.gz" has the extension ".gz", and ".profile" has none.
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0) ? std::string::npos : dot;
}

// name cut to maxBytes, keeping a short extension whole.
std::string FitName(const std::string& stem, const std::string& extension, std::size_t maxBytes) {
  if (stem.size() + extension.size() <= maxBytes) {
    return stem + extension;
  }
  // With ".wav" and 255 bytes the stem gets up to 251, cut by Utf8PrefixLength. An extension that
  // is too long is cut together with the stem as one text.
  if (extension.size() <= kMaxKeptExtensionBytes && extension.size() < maxBytes) {
    return stem.substr(0, Utf8PrefixLength(stem, maxBytes - extension.size())) + extension;
  }
  const std::string whole = stem + extension;
  return whole.substr(0, Utf8PrefixLength(whole, maxBytes));
}

bool IsFree(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as taken. A
  // failed query gives a type other than not_found, so a path that cannot be examined is not free
  // either.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  return status.type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::string SafeDownloadFileName(const std::string& proposedPath) {
  const std::size_t separator = proposedPath.find_last_of("/\\");
  const std::string_view base =
      separator == std::string::npos ? std::string_view(proposedPath) : std::string_view(proposedPath).substr(separator + 1);

  std::string name;
  for (std::size_t i = 0; i < base.size();) {
    std::size_t length = 1;
    // Tries 1 to 4 bytes and takes the shortest valid piece, which is one character. Near the end
    // substr returns fewer bytes than asked, so a truncated character fails all four tries and its
    // bytes are dropped one by one.
    while (length <= 4 && !IsValidUtf8(base.substr(i, length))) {
      ++length;
    }
    if (length > 4) {
      ++i;  // a byte that starts no character
      continue;
    }
    const std::string_view character = base.substr(i, length);
    if (!IsControl(character)) {
      name.append(character);
    }
    i += length;
  }
  // Runs after the control characters are gone, so a dot that stood behind one is removed too. If
  // only dots and blanks are left, the search gives npos and the whole name is erased.
  name.erase(0, name.find_first_not_of(". "));
  if (name.empty()) {
    return "download";
  }
  const std::size_t dot = ExtensionDot(name);
  if (dot == std::string::npos) {
    return FitName(name, "", kMaxNameBytes);
  }
  return FitName(name.substr(0, dot), name.substr(dot), kMaxNameBytes);
}

std::string UnusedDownloadPath(const std::string& path) {
  if (IsFree(path)) {
    return path;
  }
  const std::size_t separator = path.rfind('/');
  const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  const std::size_t dot = ExtensionDot(name);
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int n = 1; n <= 9999; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    // The number is passed as part of the extension, so a long stem is shortened in front of it:
    // "take.wav" becomes "take (1).wav".
    const std::string candidate = folder + FitName(stem, suffix + extension, kMaxNameBytes);
    if (IsFree(candidate)) {
      return candidate;
    }
  }
  return std::string();
}

}  // namespace plugkit
