/*
 * Moves a phase counted in cycles on by one frame and maps it to a sawtooth, bending the samples
 * within one step of the wrap.
 */
#include "synth/blep_saw_oscillator.h"

double BlepSawOscillator::NextSample(double frequencyHz) {
  // Recomputed every call, so a new frequency takes effect without a jump.
  if (sampleRate != inverseOf_) {
    inverseOf_ = sampleRate;
    inverse_ = 1.0 / sampleRate;
  }
  phaseInc = inverse_ * frequencyHz;
  phase = phase + phaseInc;
  if (phase >= 1.0) phase -= 1.0;

  const double dt = phaseInc;
  double correction = 0.0;
  if (dt <= 0.0) {
    correction = 0.0;
  } else if (phase < dt) {
    const double t = phase / dt;
    // Rises from -1 at the wrap to 0 one step later, so phase 0 gives -1 + 1 = 0.
    correction = 2.0 * t - t * t - 1.0;
  } else if (phase > 1.0 - dt) {
    const double t = (phase - 1.0) / dt;
    correction = t * t + 2.0 * t + 1.0;
  }
  return (2.0 * phase - 1.0) - correction;
}
