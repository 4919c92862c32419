#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace plugkit {

// Bytes Base64Encode writes for length input bytes, its NUL included:
// 4 * ceil(length / 3) + 1.
std::size_t Base64EncodedSize(std::size_t length);

// Writes the RFC 4648 base64 text of length bytes (no line breaks) and a NUL
// into dst, which holds Base64EncodedSize(length) bytes.
void Base64Encode(const void* src, char* dst, int length);

// Decodes the "data" text of a page message: RFC 4648 base64, alphabet
// characters only, then at most two '=' that complete the last group of
// four; without padding, any length but one that leaves a lone character.
// Empty for any other text (a corrupted upload must not load as bytes it
// never held). Bits below the last whole byte are not looked at.
std::optional<std::vector<std::uint8_t>> DecodePageMessageData(std::string_view text);

}  // namespace plugkit
