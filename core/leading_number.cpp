/*
 * Marks out the longest decimal prefix by index first, then lets from_chars convert just that
 * span, with the sign held apart and applied last.
 */
#include "core/leading_number.h"

#include <charconv>
#include <cstddef>

namespace plugkit {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsWhiteSpace(text[at])) ++at;
  bool negative = false;
  // Consumed here because from_chars accepts no leading plus sign.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t begin = at;
  at = SkipDigits(text, at);
  bool hasDigits = at > begin;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = at + 1;
    at = SkipDigits(text, fraction);
    // Digits on either side of the point are enough: "5." and ".5" pass, a lone "." does not.
    hasDigits = hasDigits || at > fraction;
  }
  if (!hasDigits) return 0.0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t end = SkipDigits(text, exponent);
    // An exponent counts only with digits: in "12e+x" both exponent and end are 4, so at stays 2
    // and the result is 12.
    if (end > exponent) at = end;
  }
  // from_chars reads exactly the decimal form found above, so it never sees
  // a word such as "inf" nor a hexadecimal form.
  double number = 0.0;
  const std::from_chars_result result =
      std::from_chars(text.data() + begin, text.data() + at, number, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != text.data() + at) return 0.0;
  return negative ? -number : number;
}

}  // namespace plugkit
