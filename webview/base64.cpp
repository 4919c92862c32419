#include "webview/base64.h"

#include <array>
#include <bit>
#include <cstring>

namespace plugkit {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value as they lie in memory, so the
// encoder looks up two characters at a time.
struct CharacterPairs {
  constexpr CharacterPairs() {
    for (std::size_t v = 0; v < pairs.size(); ++v) {
      const auto first = static_cast<std::uint8_t>(kAlphabet[v >> 6]);
      const auto second = static_cast<std::uint8_t>(kAlphabet[v & 63]);
      pairs[v] = std::endian::native == std::endian::little ? static_cast<std::uint16_t>(first | second << 8)
                                                            : static_cast<std::uint16_t>(first << 8 | second);
    }
  }
  std::array<std::uint16_t, 4096> pairs{};
};
constexpr CharacterPairs kPairs;

// The four characters of a 24-bit group.
inline std::uint32_t EncodedGroup(std::uint32_t group) {
  const std::uint32_t high = kPairs.pairs[group >> 12];
  const std::uint32_t low = kPairs.pairs[group & 0xFFF];
  return std::endian::native == std::endian::little ? (high | low << 16) : (high << 16 | low);
}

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
  // Whole groups: two lookups of 12 bits each per group. While eight bytes
  // can be read, two groups come from one big-endian word and leave in one
  // 8-byte store; while four can, one group from a 4-byte word.
  for (; i + 8 <= n; i += 6) {
    std::uint64_t word;
    std::memcpy(&word, in + i, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    const std::uint64_t first = EncodedGroup(static_cast<std::uint32_t>(word >> 40));
    const std::uint64_t second = EncodedGroup(static_cast<std::uint32_t>(word >> 16) & 0xFFFFFF);
    const std::uint64_t octet =
        std::endian::native == std::endian::little ? (first | second << 32) : (first << 32 | second);
    std::memcpy(dst, &octet, sizeof octet);
    dst += sizeof octet;
  }
  for (; i + 4 <= n; i += 3) {
    std::uint32_t word;
    std::memcpy(&word, in + i, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    const std::uint32_t quad = EncodedGroup(word >> 8);
    std::memcpy(dst, &quad, sizeof quad);
    dst += sizeof quad;
  }
  if (i + 3 <= n) {
    const std::uint32_t quad =
        EncodedGroup((std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2]);
    std::memcpy(dst, &quad, sizeof quad);
    dst += sizeof quad;
    i += 3;
  }
  const std::size_t rest = n - i;
  if (rest > 0) {
    const std::uint32_t group = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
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
