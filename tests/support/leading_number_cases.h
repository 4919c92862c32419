#pragma once

// Host value texts and the leading number each one holds, shared by the
// reader's own test and the wrappers' text-to-value tests.
namespace testsupport {

struct LeadingNumberCase {
  const char* name;
  const char* text;
  double number;
};

inline constexpr LeadingNumberCase kLeadingNumberCases[] = {
    {"Whole", "1", 1.0},
    {"WithUnit", "1.5 Hz", 1.5},
    {"LeadingWhiteSpace", " \t\n1.25", 1.25},
    {"Plus", "+0.5", 0.5},
    {"Minus", "-1.5", -1.5},
    {"PointFirst", ".75", 0.75},
    {"PointLast", "1.", 1.0},
    {"Exponent", "15E-1", 1.5},
    {"ExponentWithPlus", "0.01e+2", 1.0},
    {"ExponentWithoutDigits", "1e", 1.0},
    {"ExponentSignWithoutDigits", "1e+x", 1.0},
    {"Comma", "1,5", 1.0},
    {"HexadecimalStopsAtX", "0x1", 0.0},
    {"Inf", "inf", 0.0},
    {"Infinity", "infinity", 0.0},
    {"SignedInfinity", "+Infinity", 0.0},
    {"NaN", "nan", 0.0},
    {"LonePoint", ".", 0.0},
    {"LoneSign", "-", 0.0},
    {"Word", "loud", 0.0},
    {"Empty", "", 0.0},
    {"BeyondTheRange", "1e999", 0.0},
    {"NegativeBeyondTheRange", "-1e999", 0.0},
};

}  // namespace testsupport
