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
  // The same values, computed differently: while few voices sound, all
  // their envelope cosines of up to kRunFrames frames go into one call.
  void RenderFrames(const float* data, int32_t length, int frames, double* sumLeft, double* sumRight,
                    int* sounding);
  static constexpr int kRunFrames = 64;

  uint64_t active = 0;  // bit i: voice i sounds
  alignas(64) double phase[kCount];
  alignas(64) double phaseInc[kCount];
  alignas(64) double rateHz[kCount];
  alignas(64) double gainLeft[kCount];
  alignas(64) double gainRight[kCount];
  alignas(64) double peak[kCount];
  alignas(64) double startPos[kCount];
  alignas(64) double span[kCount];
  // pi / peak and pi / (1 - peak), kept by Set: the vector levels multiply
  // by them where the formulas divide (within an ulp of the quotient).
  alignas(64) double riseScale[kCount];
  alignas(64) double fallScale[kCount];


  // Working space of RenderFrame, meaningless between calls; a member so
  // that a frame has no stack arrays to clear.
  struct Workspace {
    alignas(64) double argument[kCount];
    alignas(64) double sample[kCount];
    alignas(64) double rising[kCount];
    alignas(64) double on[kCount];
    int voice[kCount];
  } workspace;

  // Working space of RenderFrames while few voices sound: one entry per
  // sounding voice and frame, frame after frame, voices in index order.
  static constexpr int kRunEntries = kRunFrames * kCount;
  struct RunWorkspace {
    alignas(64) double argument[kRunEntries];
    alignas(64) double sample[kRunEntries];
    uint8_t voice[kRunEntries];
    bool rising[kRunEntries];
    int frameEnd[kRunFrames];  // one past frame f's last entry
  } run;
};
