#include "webview/base64.h"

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

TEST(DecodePageMessageData, SizeFollowsLengthAndPaddingAndDecodingStopsAtForeignCharacters) {
  using Bytes = std::vector<std::uint8_t>;
  const std::pair<std::string, Bytes> cases[] = {
      {"QUJD", {0x41, 0x42, 0x43}},
      {"QUI=", {0x41, 0x42}},
      {"QQ==", {0x41}},
      {"A=", {}},
      {"", {}},
      {"QU!D", {0x41, 0x00, 0x00}},
      {"QUJDQQ", {0x41, 0x42, 0x43, 0x41}},         // no padding: 3 * 6 / 4 = 4 bytes
      {"Q=JD", {0x00, 0x00, 0x00}},                 // '=' inside ends the decoding
      {"QUJDQUJD=", {0x41, 0x42, 0x43, 0x41, 0x42}},  // 3 * 9 / 4 - 1 = 5; the buffer fills first
      {"QQ=", {0x41}},                              // 3 * 3 / 4 - 1
  };
  for (const auto& [text, bytes] : cases) {
    const auto decoded = DecodePageMessageData(text);
    ASSERT_TRUE(decoded.has_value()) << text;
    EXPECT_EQ(*decoded, bytes) << text;
  }
}

TEST(DecodePageMessageData, RefusesTextsWhoseSizeWouldBeNegative) {
  for (const char* text : {"=", "=="}) {
    EXPECT_FALSE(DecodePageMessageData(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace plugkit
