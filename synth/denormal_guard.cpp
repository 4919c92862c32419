/*
 * ORs two bits into MXCSR, keeping the caller's other bits, until destruction.
 */
#include "synth/denormal_guard.h"

#include <xmmintrin.h>

DenormalGuard::DenormalGuard() : savedControl_(_mm_getcsr()) {
  _mm_setcsr(savedControl_ | kFlushToZero | kDenormalsAreZero);
}

DenormalGuard::~DenormalGuard() { _mm_setcsr(savedControl_); }
