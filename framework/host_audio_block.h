#pragma once

namespace plugkit {

enum class SampleSize { Float32, Float64 };

// One bus (VST3), port (CLAP) or device side (standalone) of a host block:
// its channel buffers, in order, as the host gives them. Only the array of
// the block's sample size is read; a missing array, or a missing channel in
// it, leaves those channels to the work buffers.
struct HostBus {
  int channelCount = 0;
  float* const* channels32 = nullptr;
  double* const* channels64 = nullptr;
  // The channel slot its first channel binds to (buses follow each other:
  // the channel counts of the buses before it; a VST3 side-chain binds at
  // the processor's side-chain start).
  int firstSlot = 0;
  // An inactive bus binds nothing: its slots render into their work buffers
  // and nothing is written to its buffers.
  bool active = true;
};

// One block as the host hands it to a wrapper, in the framework's terms.
// The wrapper fills it from its format's process data without allocating
// (arrays of HostBus on the stack or sized at construction). Audio thread:
// it lives for one process call, as the host's buffers do.
struct HostAudioBlock {
  int frames = 0;
  SampleSize sampleSize = SampleSize::Float64;
  const HostBus* inputs = nullptr;
  int inputBusCount = 0;
  const HostBus* outputs = nullptr;
  int outputBusCount = 0;
};

}  // namespace plugkit
