#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace plugkit {
namespace {

// Every case at every offset from 0 to 16 behind ASCII, so each byte that
// decides falls once at each place of an eight-byte word, and a sequence
// runs across the word's end.
TEST(IsValidUtf8, SequencesAtEveryOffsetBehindAscii) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"\xC3\xA9", true},                 // é
      {"\xE2\x82\xAC", true},             // €
      {"\xF0\x9F\x8E\xB9", true},         // a four-byte sequence
      {"\x80", false},                    // a lone continuation byte
      {"\xC0\xAF", false},                // overlong
      {"\xED\xA0\x80", false},            // a surrogate
      {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
      {"\xE2\x82", false},                // cut short at the end
      {std::string("\x00", 1), true},     // NUL is ASCII
      {"\xFF", false},
  };
  for (const auto& [sequence, valid] : cases) {
    for (std::size_t offset = 0; offset <= 16; ++offset) {
      const std::string text = std::string(offset, 'A') + sequence;
      EXPECT_EQ(IsValidUtf8(text), valid) << "offset " << offset << ", sequence of " << sequence.size();
      EXPECT_EQ(IsValidUtf8(text + std::string(9, 'z')), valid) << "offset " << offset << " with ASCII after";
    }
  }
}

}  // namespace
}  // namespace plugkit
