/*
 * Owns the memory for one process call and points a clap_process at it. The constructor builds the
 * channels in one sample size, the test then fills inputs, events and transport, and Process
 * assembles the record. That record points into this object, so the block must outlive the call
 * and stay where it is.
 */
#include "tests/clap/harness/process_block.h"

namespace clapharness {

ProcessBlock::ProcessBlock(std::uint32_t frames, std::vector<std::uint32_t> outputChannels, Samples samples,
                           std::vector<std::uint32_t> inputChannels)
    : samples_(samples), frames_(frames) {
  Build(outputPorts_, outputs_, outputChannels, frames);
  Build(inputPorts_, inputs_, inputChannels, frames);
}

void ProcessBlock::Build(std::vector<Port>& ports, std::vector<clap_audio_buffer>& buffers,
                         const std::vector<std::uint32_t>& channels, std::uint32_t frames) {
  // Both vectors get their final size first, so no port moves while its addresses are taken.
  ports.resize(channels.size());
  buffers.resize(channels.size());
  for (std::size_t p = 0; p < channels.size(); ++p) {
    Port& port = ports[p];
    for (std::uint32_t c = 0; c < channels[p]; ++c) {
      if (samples_ == Samples::Float32) {
        // -9 marks a sample that nobody wrote, so tests can tell an untouched buffer from silence.
        port.data32.emplace_back(frames, -9.0f);
      } else {
        port.data64.emplace_back(frames, -9.0);
      }
    }
    for (auto& channel : port.data32) port.pointers32.push_back(channel.data());
    for (auto& channel : port.data64) port.pointers64.push_back(channel.data());
    // Only the chosen sample size has pointers; the other is null, which is how the plug-in learns
    // the size.
    buffers[p] = clap_audio_buffer{port.pointers32.empty() ? nullptr : port.pointers32.data(),
                                   port.pointers64.empty() ? nullptr : port.pointers64.data(), channels[p], 0, 0};
  }
}

// Sets each field anew, so later changes to transport, frames or events are picked up, and a block
// can be processed repeatedly.
const clap_process& ProcessBlock::Process() {
  // In CLAP, -1 means the host has no steady time.
  process_.steady_time = -1;
  // SetFrames changes this count alone; the buffers keep the length given at construction, so it
  // must not go above that.
  process_.frames_count = frames_;
  process_.transport = hasTransport_ ? &transport_ : nullptr;
  process_.audio_inputs = inputs_.empty() ? nullptr : inputs_.data();
  process_.audio_outputs = outputs_.empty() ? nullptr : outputs_.data();
  process_.audio_inputs_count = static_cast<std::uint32_t>(inputs_.size());
  process_.audio_outputs_count = static_cast<std::uint32_t>(outputs_.size());
  process_.in_events = in.List();
  process_.out_events = out.List();
  return process_;
}

void ProcessBlock::SetTransport(const clap_event_transport& transport) {
  transport_ = transport;
  hasTransport_ = true;
}

double ProcessBlock::Output(std::uint32_t port, std::uint32_t channel, std::uint32_t frame) const {
  const Port& p = outputPorts_.at(port);
  // The at() calls throw on a port, channel or frame out of range. A float is widened to double,
  // so equality holds only for values a float can represent.
  return samples_ == Samples::Float32 ? p.data32.at(channel).at(frame) : p.data64.at(channel).at(frame);
}

void ProcessBlock::FillInput(std::uint32_t port, std::uint32_t channel, double value) {
  Port& p = inputPorts_.at(port);
  if (samples_ == Samples::Float32) {
    for (float& sample : p.data32.at(channel)) sample = static_cast<float>(value);
  } else {
    for (double& sample : p.data64.at(channel)) sample = value;
  }
}

}  // namespace clapharness
