#pragma once

#include <cstdint>
#include <string>

#include "core/state_chunk.h"

// A project file "*.orrinvale": exactly one synthesizer state chunk, with
// nothing before or after it.

inline constexpr const char* kProjectFileExtension = "orrinvale";
// The one size limit of project files, for writing and reading alike, so
// that every project saved opens again. Far above any state the synthesizer
// writes (its page state is taken up to 1 MiB).
inline constexpr std::int64_t kMaxProjectFileBytes = 16 * 1024 * 1024;

// Appends the file's bytes to the chunk. False, with the chunk unchanged,
// when the file is missing, not a regular file, empty, larger than
// kMaxProjectFileBytes, ends early, or the chunk cannot grow; then
// `failure`, when given, says why in words for the user.
bool ReadProjectFile(const std::string& path, plugkit::StateChunk& chunk, std::string* failure = nullptr);

// Replaces the file with the chunk's bytes (the old file stays whole until
// the new one is complete). False when the chunk is larger than
// kMaxProjectFileBytes (nothing is written) or not every byte was written;
// then `failure`, when given, says why.
bool WriteProjectFile(const std::string& path, const plugkit::StateChunk& chunk, std::string* failure = nullptr);
