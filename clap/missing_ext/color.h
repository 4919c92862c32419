#pragma once

// clap_color, missing from the CLAP 1.1 headers the build uses; laid out as
// CLAP 1.2 declares it, so its own header can replace this one.
#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct clap_color {
  uint8_t alpha;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
} clap_color_t;

}  // extern "C"

static_assert(sizeof(clap_color_t) == 4 && offsetof(clap_color_t, red) == 1 && offsetof(clap_color_t, green) == 2 &&
              offsetof(clap_color_t, blue) == 3);
