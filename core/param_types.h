#pragma once

#include <cstdint>

namespace plugkit {

enum class ParamKind : std::int32_t {
  None = 0,
  Bool = 1,
  Int = 2,
  Enum = 3,
  Double = 4,
};

// Bits of IParam::options.
enum ParamOption : std::int32_t {
  NoAutomation = 1,
  Quantized = 2,
  InvertedDisplay = 4,
  ShowSign = 8,
};

// The curve the page draws a parameter's control with.
enum class DisplayCurve : std::int32_t {
  Linear = 0,
  Exponential = 1,
};

// Unit code of toggles, choices and every non-frequency number.
inline constexpr std::int32_t kDefaultUnitCode = 21;

// Parameter texts (name, label, group, value labels) hold 31 bytes and a NUL.
inline constexpr int kParamTextBytes = 32;

// A display text for an exact value.
struct ValueLabel {
  double value = 0.0;
  char text[kParamTextBytes] = {};
};

// The display text of a value: at most 32 characters, NUL-terminated, filled
// without allocating so it can be made on any thread.
struct ParamText {
  static constexpr int kMaxLength = 32;
  char chars[kMaxLength + 1] = {};

  const char* c_str() const { return chars; }
};

}  // namespace plugkit
