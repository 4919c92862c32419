#pragma once

#include <string>

namespace plugkit {

// out = the zero-terminated UTF-16 text as UTF-8. An unpaired surrogate
// becomes U+FFFD; a null or empty text gives "". Any thread that may
// allocate: out grows.
void WideToUtf8(std::string& out, const char16_t* text);

}  // namespace plugkit
