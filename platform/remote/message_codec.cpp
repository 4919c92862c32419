/*
 * Turns message fields into bytes and back. The writer and reader overloads for a type use the
 * same width, so visiting a record's fields in the same order rebuilds what was written. Numbers
 * pass through the two little-endian helpers, whatever the machine's own byte order. The reader
 * consumes its view from the front, and failed_, once set, stops the later reads.
 */
#include "platform/remote/message_codec.h"

#include <bit>

namespace platform {

// Lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00.
void MessageWriter::AppendLittleEndian(std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

void MessageWriter::operator()(std::uint32_t value) { AppendLittleEndian(value, 4); }
// The bit pattern is kept: -1 goes as FF FF FF FF, and the reader's casts turn that back into -1.
void MessageWriter::operator()(std::int32_t value) { AppendLittleEndian(static_cast<std::uint32_t>(value), 4); }
void MessageWriter::operator()(std::uint64_t value) { AppendLittleEndian(value, 8); }
void MessageWriter::operator()(std::int64_t value) { AppendLittleEndian(static_cast<std::uint64_t>(value), 8); }
void MessageWriter::operator()(double value) { AppendLittleEndian(std::bit_cast<std::uint64_t>(value), 8); }
void MessageWriter::operator()(bool value) { bytes_.push_back(value ? 1 : 0); }

void MessageWriter::operator()(const std::string& text) {
  (*this)(static_cast<std::uint32_t>(text.size()));
  bytes_.append(text);
}

bool MessageReader::TakeLittleEndian(std::uint64_t& value, int bytes) {
  // With 3 bytes left, a 4-byte read consumes none of them and fails the reader.
  if (failed_ || bytes_.size() < static_cast<std::size_t>(bytes)) {
    failed_ = true;
    return false;
  }
  value = 0;
  // Starts at the highest byte: 02 01 00 00 builds 0, 0, 1, then 0x0102. The unsigned cast keeps
  // the sign of a byte such as 0xFF out of the higher bits.
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
  }
  bytes_.remove_prefix(static_cast<std::size_t>(bytes));
  return true;
}

void MessageReader::operator()(std::uint32_t& value) {
  std::uint64_t read = 0;
  if (TakeLittleEndian(read, 4)) value = static_cast<std::uint32_t>(read);
}

void MessageReader::operator()(std::int32_t& value) {
  std::uint64_t read = 0;
  if (TakeLittleEndian(read, 4)) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(read));
}

void MessageReader::operator()(std::uint64_t& value) {
  std::uint64_t read = 0;
  if (TakeLittleEndian(read, 8)) value = read;
}

void MessageReader::operator()(std::int64_t& value) {
  std::uint64_t read = 0;
  if (TakeLittleEndian(read, 8)) value = static_cast<std::int64_t>(read);
}

void MessageReader::operator()(double& value) {
  std::uint64_t read = 0;
  if (TakeLittleEndian(read, 8)) value = std::bit_cast<double>(read);
}

void MessageReader::operator()(bool& value) {
  std::uint64_t read = 0;
  if (!TakeLittleEndian(read, 1)) return;
  if (read > 1) {
    failed_ = true;
    return;
  }
  value = read == 1;
}

void MessageReader::operator()(std::string& text) {
  std::uint32_t size = 0;
  (*this)(size);
  // The announced size is checked before anything is copied; a size equal to the rest is allowed
  // and empties the view.
  if (failed_ || size > bytes_.size()) {
    failed_ = true;
    return;
  }
  text.assign(bytes_.data(), size);
  bytes_.remove_prefix(size);
}

}  // namespace platform
