#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Each call below that fails puts why into `failure` when one is given, in
// words a user can read ("No space left on device", "It is not a regular
// file").

// Reads a whole file into `out`. Only a regular file is read (a device or
// pipe is refused without waiting on it), only when it holds at most
// maxBytes bytes, and only when every byte arrives: a file that ends early
// fails. False leaves `out` empty.
bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& out,
                     std::string* failure = nullptr);

// Replaces the file at `path` with `size` bytes: written to a temporary file
// in the same folder, flushed to the disk and renamed over the old one, so a
// failure at any step leaves the old file as it was. When `path` is a
// symbolic link, the file it points to is replaced and the link stays.
// Only a regular file or a missing one is replaced: a folder ("Is a
// directory"), pipe, device or socket ("It is not a regular file") at
// `path` or at the end of its links fails and stays as it is. False when
// any byte or step failed.
bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size,
                        std::string* failure = nullptr);

// Writes `size` bytes to a new file at `path`, private to the user (mode
// 0600), created exclusively and never through a symbolic link, so a name
// planted in a shared folder is not followed. A file of the user's at that
// name is removed first. False when any byte or step failed; a partial file
// is removed.
bool WriteNewPrivateFile(const std::string& path, const void* data, std::size_t size);

// Creates the folder with every missing parent (private to the user). True
// when it exists as a folder afterwards.
bool CreateFolderWithParents(const std::string& path, std::string* failure = nullptr);

}  // namespace platform
