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

// Decodes the "data" text of a page message. The size follows from the
// text's length and its padding alone; decoding stops at the first
// character outside the alphabet ('=' included) and bytes it did not reach
// stay 0. Empty when the size would be negative (a text of "=" or "==").
std::optional<std::vector<std::uint8_t>> DecodePageMessageData(std::string_view text);

}  // namespace plugkit
