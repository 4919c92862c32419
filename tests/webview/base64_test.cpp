#include "webview/base64.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plugkit {
namespace {

std::string Encode(const std::string& bytes) {
  std::string text(Base64EncodedSize(bytes.size()), '#');
  Base64Encode(bytes.data(), text.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(text.back(), '\0') << "the terminator fills the last byte of the buffer";
  text.pop_back();
  return text;
}

TEST(Base64Encode, RfcVectorsAndBufferSize) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Encode(bytes), text) << text;
  }
  EXPECT_EQ(Base64EncodedSize(0), 1u);
  EXPECT_EQ(Base64EncodedSize(4), 9u);
  EXPECT_EQ(Base64EncodedSize(4108), 5481u);
  EXPECT_EQ(Base64EncodedSize(12800), 17069u);
}

TEST(Base64Encode, EveryByteValueRoundTripsThroughThePageDecoder) {
  std::string all;
  for (int i = 0; i < 256; ++i) {
    all.push_back(static_cast<char>(i));
  }
  const std::string text = Encode(all);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  const auto decoded = DecodePageMessageData(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(std::string(decoded->begin(), decoded->end()), all);
}

// The text six bits at a time, straight from the alphabet.
std::string EncodeBitByBit(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    unsigned group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t c = 0; c < 4; ++c) {
      text += c <= count ? kAlphabet[(group >> (18 - 6 * c)) & 63] : '=';
    }
  }
  return text;
}

// Groups whose two 12-bit halves run through every value, ending at every
// place of the encoder's 8-, 4- and 3-byte steps.
TEST(Base64Encode, MatchesTheBitByBitTextForEveryTwelveBitHalf) {
  std::string bytes;
  for (unsigned k = 0; k < 4096; ++k) {
    const unsigned group = (k << 12) | (4095 - k);
    bytes += {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
  }
  for (std::size_t cut = 0; cut < 9; ++cut) {
    const std::string input = bytes.substr(0, bytes.size() - cut);
    ASSERT_EQ(Encode(input), EncodeBitByBit(input)) << "cut " << cut;
  }
}

TEST(DecodePageMessageData, SizeFollowsLengthAndPadding) {
  using Bytes = std::vector<std::uint8_t>;
  const std::pair<std::string, Bytes> cases[] = {
      {"QUJD", {0x41, 0x42, 0x43}},
      {"QUI=", {0x41, 0x42}},
      {"QQ==", {0x41}},
      {"", {}},
      {"QUJDQQ", {0x41, 0x42, 0x43, 0x41}},  // no padding: 3 * 6 / 4 = 4 bytes
      {"QUI", {0x41, 0x42}},
      {"QR==", {0x41}},  // bits below the last byte are not looked at
      {"+/+/", {0xFB, 0xFF, 0xBF}},
  };
  for (const auto& [text, bytes] : cases) {
    const auto decoded = DecodePageMessageData(text);
    ASSERT_TRUE(decoded.has_value()) << text;
    EXPECT_EQ(*decoded, bytes) << text;
  }
}

// A corrupted text decodes to nothing, never to the bytes before the damage
// with zeros behind.
TEST(DecodePageMessageData, RefusesEveryTextThatIsNotValidBase64) {
  const char* refused[] = {
      "=", "==", "A=", "A", "QUJDQ",                          // a lone character carries no byte
      "QU!D", "QUJ\n", "QU JD", "QUJD\r\n", "QUJD\xc3\xa9",  // characters outside the alphabet
      "Q=JD", "QUJDQUJD=", "QQ=", "QQ===", "Q===", "====",     // padding inside, short or too long
  };
  for (const char* text : refused) {
    EXPECT_FALSE(DecodePageMessageData(text).has_value()) << text;
  }
  EXPECT_FALSE(DecodePageMessageData(std::string_view("QU\0D", 4)).has_value());
}

}  // namespace
}  // namespace plugkit
