/*
 * Converts zero-terminated UTF-16 texts to UTF-8 and compares the bytes, one table row per test.
 * The rows cover a null pointer, the limits of the two-, three- and four-byte forms, and
 * surrogates without a partner, which become U+FFFD (EF BF BD).
 */
#include "core/wide_to_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace plugkit {
namespace {

struct Conversion {
  const char* name;
  const char16_t* text;
  std::string utf8;
};

class WideToUtf8Conversion : public testing::TestWithParam<Conversion> {};

TEST_P(WideToUtf8Conversion, ReplacesTheOutput) {
  // Starting with old content exposes a conversion that appends, or one that returns early on null
  // or empty text without clearing.
  std::string out = "left over";
  WideToUtf8(out, GetParam().text);
  EXPECT_EQ(out, GetParam().utf8);
}

// Lone surrogates arrive as single code units, which u"" literals cannot hold.
const char16_t kLoneHigh[] = {u'a', 0xD83D, u'b', 0};
const char16_t kLoneLow[] = {0xDE00, u'b', 0};
// The terminator follows the high surrogate directly and must end the text, not be consumed as its
// partner.
const char16_t kHighAtEnd[] = {u'a', 0xD83D, 0};
// Only the first unit is replaced. The second still pairs with the low one: 0x10000 + (0x3D << 10)
// + 0x200 = U+1F600.
const char16_t kTwoHighsThenLow[] = {0xD83D, 0xD83D, 0xDE00, 0};
const char16_t kSwappedPair[] = {0xDE00, 0xD83D, 0};

// Some expected strings are split before "b" because a hex escape swallows every hex digit after
// it, so \xBDb would be read as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideToUtf8Conversion,
    testing::Values(Conversion{"Null", nullptr, ""},
                    Conversion{"Empty", u"", ""},
                    Conversion{"Ascii", u"Orrinvale 1.0", "Orrinvale 1.0"},
                    Conversion{"TwoByte", u"\u00e9", "\xC3\xA9"},
                    Conversion{"TwoByteLimits", u"\u0080\u07ff", "\xC2\x80\xDF\xBF"},
                    Conversion{"ThreeByteLimits", u"\u0800\uffff", "\xE0\xA0\x80\xEF\xBF\xBF"},
                    Conversion{"Euro", u"\u20ac", "\xE2\x82\xAC"},
                    Conversion{"LowestSurrogatePair", u"\U00010000", "\xF0\x90\x80\x80"},
                    Conversion{"SurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                    Conversion{"HighestCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                    Conversion{"MixedPath", u"C:\\M\u00fcsik\\\U0001D11E.wav", "C:\\M\xC3\xBCsik\\\xF0\x9D\x84\x9E.wav"},
                    Conversion{"LoneHighSurrogate", kLoneHigh, "a\xEF\xBF\xBD" "b"},
                    Conversion{"LoneLowSurrogate", kLoneLow, "\xEF\xBF\xBD" "b"},
                    Conversion{"HighSurrogateAtEnd", kHighAtEnd, "a\xEF\xBF\xBD"},
                    Conversion{"TwoHighsThenLow", kTwoHighsThenLow, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
                    Conversion{"SwappedPair", kSwappedPair, "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<Conversion>& info) { return info.param.name; });

}  // namespace
}  // namespace plugkit
