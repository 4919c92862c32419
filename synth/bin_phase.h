#pragma once

namespace plugkit {

// atan2(im, re) in float32 for the phases of spectrum bins, within a few
// units in the last place of the C library's atan2f (signed zeros and the
// quadrants included), without its calls and branches. Arguments are finite
// bins; a NaN gives NaN.
float BinPhase(float im, float re);

}  // namespace plugkit
