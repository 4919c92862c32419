#include "webview/base64.h"

namespace plugkit {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 character, or -1 for any other (padding included).
int AlphabetValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The count of alphabet characters when the text is valid base64 (see
// DecodePageMessageData), nothing otherwise.
std::optional<std::size_t> Base64Symbols(std::string_view text) {
  const std::size_t symbols = text.find_last_not_of('=') + 1;  // 0 when all are '='
  const std::size_t padding = text.size() - symbols;
  if (padding > 2 || (padding > 0 && text.size() % 4 != 0) || symbols % 4 == 1) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < symbols; ++i) {
    if (AlphabetValue(text[i]) < 0) {
      return std::nullopt;
    }
  }
  return symbols;
}

}  // namespace

std::size_t Base64EncodedSize(std::size_t length) { return 4 * ((length + 2) / 3) + 1; }

void Base64Encode(const void* src, char* dst, int length) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    *dst++ = kAlphabet[(group >> 18) & 63];
    *dst++ = kAlphabet[(group >> 12) & 63];
    *dst++ = kAlphabet[(group >> 6) & 63];
    *dst++ = kAlphabet[group & 63];
  }
  const std::size_t rest = n - i;
  if (rest > 0) {
    const std::uint32_t group = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
    *dst++ = kAlphabet[(group >> 18) & 63];
    *dst++ = kAlphabet[(group >> 12) & 63];
    *dst++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *dst++ = '=';
  }
  *dst = '\0';
}

std::optional<std::vector<std::uint8_t>> DecodePageMessageData(std::string_view text) {
  const std::optional<std::size_t> symbols = Base64Symbols(text);
  if (!symbols) {
    return std::nullopt;
  }
  // Every 4 characters carry 3 bytes, 2 or 3 left over carry 1 or 2: the
  // size that the text's length less its padding gives.
  std::vector<std::uint8_t> bytes(3 * (*symbols / 4) + (3 * (*symbols % 4)) / 4);
  std::size_t filled = 0;
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : text.substr(0, *symbols)) {
    bits = ((bits << 6) | static_cast<std::uint32_t>(AlphabetValue(c))) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes[filled++] = static_cast<std::uint8_t>(bits >> bitCount);
    }
  }
  return bytes;
}

}  // namespace plugkit
