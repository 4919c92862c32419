/*
 * Sends array calls through an atomic pointer to a table of four functions, with one table per
 * instruction set level. The choice is made once per array, and the math function is a template
 * argument of the loop that runs it. A static object selects the best level at start-up, and
 * UseVectorMathLevel can exchange the table afterwards.
 */
#include "synth/vector_math.h"

#include <immintrin.h>

#include <atomic>
#include <cmath>

// The attribute enables these instructions for single functions while the rest of the file stays
// at the build's baseline, so such a function may run only after the processor check.
#define AVX2_TARGET __attribute__((target("avx2,fma")))
#define AVX512_TARGET __attribute__((target("avx512f,avx2,fma")))

// glibc's vector variants, named by the x86-64 vector function ABI.
extern "C" {
AVX2_TARGET __m256d _ZGVdN4v_cos(__m256d);
AVX2_TARGET __m256d _ZGVdN4v_sin(__m256d);
AVX2_TARGET __m256d _ZGVdN4v_tanh(__m256d);
AVX2_TARGET __m256d _ZGVdN4v_exp2(__m256d);
AVX512_TARGET __m512d _ZGVeN8v_cos(__m512d);
AVX512_TARGET __m512d _ZGVeN8v_sin(__m512d);
AVX512_TARGET __m512d _ZGVeN8v_tanh(__m512d);
AVX512_TARGET __m512d _ZGVeN8v_exp2(__m512d);
}

namespace {

using ArrayFunction = void (*)(const double*, double*, int);

struct Functions {
  ArrayFunction cos, sin, tanh, exp2;
};

// std::cos and its siblings are overloaded; these wrappers give the template argument one plain
// signature.
double Cos(double v) { return std::cos(v); }
double Sin(double v) { return std::sin(v); }
double Tanh(double v) { return std::tanh(v); }
double Exp2(double v) { return std::exp2(v); }

template <double (*F)(double)>
void ScalarArray(const double* x, double* y, int count) {
  for (int i = 0; i < count; ++i) y[i] = F(x[i]);
}

// Four values or fewer are gathered into a register one by one: a vector
// load right after the caller's scalar stores would wait for them to retire.
// Padding lanes are 0.
template <__m256d (*F)(__m256d)>
AVX2_TARGET void Avx2Short(const double* x, double* y, int count) {
  // The arguments go from the highest lane to the lowest. x[0] is read unconditionally, so count
  // must be at least 1.
  const __m256d in = _mm256_set_pd(count > 3 ? x[3] : 0.0, count > 2 ? x[2] : 0.0, count > 1 ? x[1] : 0.0, x[0]);
  const __m256d out = F(in);
  const __m128d low = _mm256_castpd256_pd128(out);
  const __m128d high = _mm256_extractf128_pd(out, 1);
  y[0] = _mm_cvtsd_f64(low);
  // Moves the upper lane down to where cvtsd reads. With a count of 3, y[3] stays untouched.
  if (count > 1) y[1] = _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
  if (count > 2) y[2] = _mm_cvtsd_f64(high);
  if (count > 3) y[3] = _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
}

template <__m256d (*F)(__m256d)>
AVX2_TARGET void Avx2Array(const double* x, double* y, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) _mm256_storeu_pd(y + i, F(_mm256_loadu_pd(x + i)));
  // A count of 6 takes one full load and then a short call for the last 2.
  if (i < count) Avx2Short<F>(x + i, y + i, count - i);
}

// Whole vectors of eight, the rest four at a time.
template <__m512d (*F8)(__m512d), __m256d (*F4)(__m256d)>
AVX512_TARGET void Avx512Array(const double* x, double* y, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) _mm512_storeu_pd(y + i, F8(_mm512_loadu_pd(x + i)));
  // A count of 13 runs as 8, then 4, then 1.
  for (; i < count; i += 4) Avx2Short<F4>(x + i, y + i, count - i < 4 ? count - i : 4);
}

constexpr Functions kScalar = {ScalarArray<Cos>, ScalarArray<Sin>, ScalarArray<Tanh>, ScalarArray<Exp2>};
constexpr Functions kAvx2 = {Avx2Array<_ZGVdN4v_cos>, Avx2Array<_ZGVdN4v_sin>, Avx2Array<_ZGVdN4v_tanh>,
                             Avx2Array<_ZGVdN4v_exp2>};
constexpr Functions kAvx512 = {
    Avx512Array<_ZGVeN8v_cos, _ZGVdN4v_cos>, Avx512Array<_ZGVeN8v_sin, _ZGVdN4v_sin>,
    Avx512Array<_ZGVeN8v_tanh, _ZGVdN4v_tanh>, Avx512Array<_ZGVeN8v_exp2, _ZGVdN4v_exp2>};

// Starts at the scalar level, valid before any static constructor has run.
std::atomic<const Functions*> gActive{&kScalar};
// Kept for reporting; the array calls read gActive alone.
std::atomic<VectorMathLevel> gActiveLevel{VectorMathLevel::kScalar};

// Relaxed order is enough, as the tables are constants and nothing else is published with the
// pointer.
const Functions& Active() { return *gActive.load(std::memory_order_relaxed); }

const struct SelectBestLevelAtStartUp {
  SelectBestLevelAtStartUp() { UseVectorMathLevel(BestVectorMathLevel()); }
} gSelectBestLevelAtStartUp;

}  // namespace

// In these four functions a count of 0 writes nothing, and x and y may be the same array, since
// inputs are read before their outputs are stored.
void VectorCos(const double* x, double* y, int count) { Active().cos(x, y, count); }
void VectorSin(const double* x, double* y, int count) { Active().sin(x, y, count); }
void VectorTanh(const double* x, double* y, int count) { Active().tanh(x, y, count); }
void VectorExp2(const double* x, double* y, int count) { Active().exp2(x, y, count); }

VectorMathLevel BestVectorMathLevel() {
  // Fills in the processor data before the queries below, as this also runs during static
  // initialization.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return VectorMathLevel::kAvx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return VectorMathLevel::kAvx2;
  return VectorMathLevel::kScalar;
}

VectorMathLevel ActiveVectorMathLevel() { return gActiveLevel.load(std::memory_order_relaxed); }

bool UseVectorMathLevel(VectorMathLevel level) {
  // Relies on the enumerators standing in ascending order: when the best is kAvx2, kAvx512 is
  // refused and kScalar accepted.
  if (level > BestVectorMathLevel()) return false;
  const Functions* functions = level == VectorMathLevel::kAvx512 ? &kAvx512
                               : level == VectorMathLevel::kAvx2 ? &kAvx2
                                                                 : &kScalar;
  gActive.store(functions, std::memory_order_relaxed);
  gActiveLevel.store(level, std::memory_order_relaxed);
  return true;
}
