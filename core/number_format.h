#pragma once

#include <cstddef>

namespace plugkit {

// Writes v as C's "%.*f" (or "%+.*f" with explicitSign) would in the "C"
// locale, whatever locale the host or GTK has set: the decimal separator is
// always a point. Non-finite values read "nan", "-nan", "inf", "-inf".
// The text is cut to fit size - 1 characters and always NUL-terminated.
// Returns the length written. Allocates nothing and reads no locale, so any
// thread may call it, the audio thread included.
std::size_t FormatFixed(char* out, std::size_t size, double v, int decimals, bool explicitSign = false);

// Writes the integer n as "%d" would; same cutting rule as FormatFixed.
std::size_t FormatInteger(char* out, std::size_t size, long long n);

}  // namespace plugkit
