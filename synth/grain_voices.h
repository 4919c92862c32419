#pragma once

#include <cstdint>

#include "synth/grain.h"

// The 64 voices of the grain cloud. Each field is kept as an array over the
// voices, so that one frame of all of them can be computed side by side;
// Get and Set move one voice as a `Grain` record.
class GrainVoices {
 public:
  static constexpr int kCount = 64;

  GrainVoices();

  Grain Get(int index) const;
  void Set(int index, const Grain& grain);

  // The first voice, in index order, that does not sound; -1 when all do.
  int FirstFree() const;
  int Sounding() const;

  // One frame of every sounding voice: its envelope times its sample,
  // halved, is added into sumLeft and sumRight through its pan gains; then
  // its phase steps and it ends when the phase reaches 1. The sample and the
  // envelope use the phase from before the step. `data` and `length` are the
  // sample (null or length <= 0: all voices silent). Returns the number of
  // voices that sounded, including those that ended.
  //
  // The contributions are added in eight interleaved partial sums (voice i
  // into sum i mod 8, in index order), then the partial sums pairwise, so
  // every processor adds in the same order. Allocates nothing.
  int RenderFrame(const float* data, int32_t length, double& sumLeft, double& sumRight);
  // RenderFrame for `frames` consecutive frames (0 or more): frame f's sums
  // into sumLeft[f] and sumRight[f], its count of voices into sounding[f].
  void RenderFrames(const float* data, int32_t length, int frames, double* sumLeft, double* sumRight,
                    int* sounding);

  uint64_t active = 0;  // bit i: voice i sounds
  alignas(64) double phase[kCount];
  alignas(64) double phaseInc[kCount];
  alignas(64) double rateHz[kCount];
  alignas(64) double gainLeft[kCount];
  alignas(64) double gainRight[kCount];
  alignas(64) double peak[kCount];
  alignas(64) double startPos[kCount];
  alignas(64) double span[kCount];
};
