#pragma once

#include <cstdint>
#include <vector>

#include "clap/process.h"
#include "tests/clap/harness/event_lists.h"

namespace clapharness {

// One host block: output ports of 32- or 64-bit channels (and optional
// input ports), input and output events, an optional transport, all built
// on the main thread before the audio thread processes it.
class ProcessBlock {
 public:
  enum class Samples { Float32, Float64 };

  ProcessBlock(std::uint32_t frames, std::vector<std::uint32_t> outputChannels, Samples samples = Samples::Float64,
               std::vector<std::uint32_t> inputChannels = {});

  const clap_process& Process();
  void SetTransport(const clap_event_transport& transport);
  void SetFrames(std::uint32_t frames) { frames_ = frames; }

  double Output(std::uint32_t port, std::uint32_t channel, std::uint32_t frame) const;
  void FillInput(std::uint32_t port, std::uint32_t channel, double value);

  InputEvents in;
  OutputEvents out;

 private:
  struct Port {
    std::vector<std::vector<float>> data32;
    std::vector<std::vector<double>> data64;
    std::vector<float*> pointers32;
    std::vector<double*> pointers64;
  };
  void Build(std::vector<Port>& ports, std::vector<clap_audio_buffer>& buffers,
             const std::vector<std::uint32_t>& channels, std::uint32_t frames);

  Samples samples_;
  std::uint32_t frames_;
  std::vector<Port> outputPorts_;
  std::vector<Port> inputPorts_;
  std::vector<clap_audio_buffer> outputs_;
  std::vector<clap_audio_buffer> inputs_;
  clap_event_transport transport_{};
  bool hasTransport_ = false;
  clap_process process_{};
};

}  // namespace clapharness
