#pragma once

#include <cstddef>
#include <string_view>

namespace plugkit {

// Both any thread: they read only their arguments.
//
// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The length of text's longest prefix of at most maxBytes that does not end
// inside a multi-byte sequence.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

}  // namespace plugkit
