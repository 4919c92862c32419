#include "synth/project_file.h"

#include <vector>

#include "platform/file_io.h"

bool ReadProjectFile(const std::string& path, plugkit::StateChunk& chunk) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadRegularFile(path, kMaxProjectFileBytes, bytes) || bytes.empty()) return false;
  const int sizeBefore = chunk.Size();
  const auto count = static_cast<int>(bytes.size());
  return chunk.AppendBytes(bytes.data(), count) == static_cast<std::int64_t>(sizeBefore) + count;
}

bool WriteProjectFile(const std::string& path, const plugkit::StateChunk& chunk) {
  if (chunk.Size() > kMaxProjectFileBytes) return false;
  return platform::WriteFileReplacing(path, chunk.Bytes(), static_cast<std::size_t>(chunk.Size()));
}
