#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// Writes the fields of one message payload: integers little-endian, a bool
// as one byte, a text as its uint32 byte count and its bytes, a list as its
// uint32 count and its items.
class MessageWriter {
 public:
  void operator()(std::uint32_t value);
  void operator()(std::int32_t value);
  void operator()(std::uint64_t value);
  void operator()(std::int64_t value);
  void operator()(double value);
  void operator()(bool value);
  void operator()(const std::string& text);
  template <class T>
  void operator()(const std::vector<T>& items) {
    (*this)(static_cast<std::uint32_t>(items.size()));
    for (const T& item : items) (*this)(item);
  }
  template <class Record>
    requires requires(Record& r, MessageWriter& w) { r.Fields(w); }
  void operator()(const Record& record) {
    // Fields serves reading and writing alike; a writer only reads.
    const_cast<Record&>(record).Fields(*this);
  }

  std::string Take() { return std::move(bytes_); }

 private:
  void AppendLittleEndian(std::uint64_t value, int bytes);

  std::string bytes_;
};

// Adds up the fewest bytes a record's fields can be written in: every text
// and list empty.
class MinimumSizeCounter {
 public:
  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(const T&) {
    bytes += sizeof(T);
  }
  void operator()(const std::string&) { bytes += sizeof(std::uint32_t); }
  template <class T>
  void operator()(const std::vector<T>&) {
    bytes += sizeof(std::uint32_t);
  }
  template <class Record>
    requires requires(Record& r, MinimumSizeCounter& c) { r.Fields(c); }
  void operator()(Record& record) {
    record.Fields(*this);
  }

  std::size_t bytes = 0;
};

// The fewest bytes one T takes in a payload; at least 1.
template <class T>
std::size_t MinimumEncodedBytes() {
  T item{};
  MinimumSizeCounter counter;
  counter(item);
  return counter.bytes == 0 ? 1 : counter.bytes;
}

// Reads what MessageWriter wrote. Any field that does not fit the remaining
// bytes (or a bool that is neither 0 nor 1) fails the whole read; the
// fields read after a failure are left as they were.
class MessageReader {
 public:
  explicit MessageReader(std::string_view bytes) : bytes_(bytes) {}

  void operator()(std::uint32_t& value);
  void operator()(std::int32_t& value);
  void operator()(std::uint64_t& value);
  void operator()(std::int64_t& value);
  void operator()(double& value);
  void operator()(bool& value);
  void operator()(std::string& text);
  template <class T>
  void operator()(std::vector<T>& items) {
    std::uint32_t count = 0;
    (*this)(count);
    // A count beyond what the rest can hold at the smallest item is a lie,
    // and must not reserve memory.
    static const std::size_t kItemBytes = MinimumEncodedBytes<T>();
    if (failed_ || count > bytes_.size() / kItemBytes) {
      failed_ = true;
      return;
    }
    items.assign(count, T{});
    for (T& item : items) (*this)(item);
  }
  template <class Record>
    requires requires(Record& r, MessageReader& m) { r.Fields(m); }
  void operator()(Record& record) {
    record.Fields(*this);
  }

  bool Failed() const { return failed_; }
  bool AtEnd() const { return bytes_.empty(); }

 private:
  bool TakeLittleEndian(std::uint64_t& value, int bytes);

  std::string_view bytes_;
  bool failed_ = false;
};

// A message record's payload; every record lists its fields in
// `template <class F> void Fields(F& f)`.
template <class Message>
std::string EncodeMessage(const Message& message) {
  MessageWriter writer;
  writer(message);
  return writer.Take();
}

// The record a payload holds; nothing when it does not hold exactly one.
template <class Message>
std::optional<Message> DecodeMessage(std::string_view payload) {
  Message message;
  MessageReader reader(payload);
  reader(message);
  if (reader.Failed() || !reader.AtEnd()) return std::nullopt;
  return message;
}

}  // namespace platform
