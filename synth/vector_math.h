#pragma once

// Element-wise cos, sin, tanh and 2^x over short arrays of doubles, on the
// widest vector unit this processor has (AVX-512, AVX2 or plain scalar code),
// chosen once when the program starts. The vector forms are glibc's vector
// math library (libmvec), which states an error of at most 4 ulp; the scalar
// level calls the <cmath> functions themselves. A value's result does not
// depend on its position in the array or on the count.
// Allocation-free, lock-free and safe on the audio thread.

enum class VectorMathLevel { kScalar, kAvx2, kAvx512 };

void VectorCos(const double* x, double* y, int count);
void VectorSin(const double* x, double* y, int count);
void VectorTanh(const double* x, double* y, int count);
void VectorExp2(const double* x, double* y, int count);

// 2^x for |x| <= 1/64 (the chord's pitch wobble), where an error of a few
// ulp would not stay small: it repeats frame after frame for a slowly moving
// argument, and an oscillator's phase adds it up. At the vector levels a
// compensated evaluation, correctly rounded but for about one value in 10^5:
// it gives <cmath>'s value but for about one in a thousand, where glibc's
// own result is off by its margin over half an ulp. At the scalar level
// <cmath>'s exp2. Outside that range, VectorExp2.
void VectorExp2NearZero(const double* x, double* y, int count);

// tanh of two values that a serial chain needs at once (the two ladder
// filters of a frame): at the vector levels TanhPairFma (synth/tanh_pair.h),
// within 3 ulp but not the very values of VectorTanh; at the scalar level
// <cmath>'s tanh.
struct TanhPair {
  double first, second;
};
TanhPair VectorTanhPair(double first, double second);

// The most capable level this processor runs.
VectorMathLevel BestVectorMathLevel();
VectorMathLevel ActiveVectorMathLevel();
// Switches every caller to `level` (for tests and benchmarks that compare
// levels); false, and nothing changed, when the processor lacks it.
bool UseVectorMathLevel(VectorMathLevel level);
