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

// The most capable level this processor runs.
VectorMathLevel BestVectorMathLevel();
VectorMathLevel ActiveVectorMathLevel();
// Switches every caller to `level` (for tests and benchmarks that compare
// levels); false, and nothing changed, when the processor lacks it.
bool UseVectorMathLevel(VectorMathLevel level);
