/*
 * Moves a state chunk's bytes to and from disk without parsing them; the platform calls receive
 * `failure` to report their own errors.
 */
#include "synth/project_file.h"

#include <vector>

#include "platform/file_io.h"

namespace {

bool Fail(std::string* failure, const char* reason) {
  if (failure) *failure = reason;
  return false;
}

}  // namespace

bool ReadProjectFile(const std::string& path, plugkit::StateChunk& chunk, std::string* failure) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadRegularFile(path, kMaxProjectFileBytes, bytes, failure)) return false;
  if (bytes.empty()) return Fail(failure, "The file is empty");
  const int sizeBefore = chunk.Size();
  // The cast cannot overflow: the read limit of 16 MiB fits an int.
  const auto count = static_cast<int>(bytes.size());
  // Success means the new total: 100 bytes held plus 50 read must return 150. The sum is widened
  // to 64 bits first.
  if (chunk.AppendBytes(bytes.data(), count) != static_cast<std::int64_t>(sizeBefore) + count) {
    return Fail(failure, "There is not enough memory to read it");
  }
  return true;
}

bool WriteProjectFile(const std::string& path, const plugkit::StateChunk& chunk, std::string* failure) {
  if (chunk.Size() > kMaxProjectFileBytes) return Fail(failure, "The project is larger than a project file may be");
  return platform::WriteFileReplacing(path, chunk.Bytes(), static_cast<std::size_t>(chunk.Size()), failure);
}
