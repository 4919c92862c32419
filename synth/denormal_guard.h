#pragma once

// Flush-to-zero and denormals-are-zero for the calling thread while the
// guard lives: saves the floating-point control register (MXCSR on x86-64),
// sets both bits, and loads the saved value back on destruction, also when
// the scope is left by an exception. Touches only the calling thread.
class DenormalGuard {
 public:
  static constexpr unsigned kFlushToZero = 0x8000;       // MXCSR bit 15
  static constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR bit 6

  DenormalGuard();
  ~DenormalGuard();
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  unsigned savedControl_;
};
