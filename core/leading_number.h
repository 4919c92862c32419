#pragma once

#include <string_view>

namespace plugkit {

// The decimal number a host's value text starts with, the one reading both
// wrappers share: white space, an optional sign, digits with an optional
// point (at least one digit), an optional exponent; anything may follow.
// Texts that start otherwise ("inf", "nan", "0x1p3" past its "0") and
// numbers beyond the range of a double have no leading number and read 0.
// Independent of the locale.
double LeadingNumber(std::string_view text);

}  // namespace plugkit
