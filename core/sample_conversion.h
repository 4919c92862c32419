#pragma once

namespace plugkit {

// Sample conversion for hosts that deliver 32-bit buffers; n <= 0 converts
// nothing. Double to float rounds to nearest. Audio thread: no allocation.
void CopyFloatToDouble(double* dst, const float* src, int n);
void CopyDoubleToFloat(float* dst, const double* src, int n);

}  // namespace plugkit
