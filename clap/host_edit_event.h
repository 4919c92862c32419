#pragma once

#include <cstdint>

namespace plugkit {

// A page edit on its way to the host: written on the UI thread, read by the
// next process or parameter flush.
struct HostEditEvent {
  enum Kind : std::int32_t {
    kBeginGesture = 0,
    kValue = 1,
    kEndGesture = 2,
  };

  std::int32_t kind = kValue;
  std::int32_t paramIdx = 0;
  // Normalized for parameters of kind Double, the plain value for others; 0
  // for gestures.
  double value = 0.0;
};

}  // namespace plugkit
