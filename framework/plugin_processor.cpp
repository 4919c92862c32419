/*
 * Holds the channel layouts, the work buffers and the default audio behaviour of a plug-in. The
 * constructor parses the layouts and creates the channel slots, and AdoptBlockSize sizes their
 * buffers before audio runs through them. RenderAudioBlock and BypassAudio then work on arrays of
 * channel pointers. Unless overridden, rendering copies input to output, MIDI is passed on and
 * incoming SysEx is dropped.
 */
#include "framework/plugin_processor.h"

#include <algorithm>
#include <cstddef>

namespace plugkit {
namespace {

void CreateSlots(int count, std::vector<double*>& pointers, std::vector<ChannelSlot>& slots) {
  pointers.assign(static_cast<std::size_t>(count), nullptr);
  slots.resize(static_cast<std::size_t>(count));
  // Each slot keeps the address of its pointer entry, so the pointer vector must not grow
  // afterwards: that could move the entries and leave bufferRef dangling.
  for (int i = 0; i < count; ++i) slots[i].bufferRef = &pointers[i];
}

const std::vector<BusSpec>& BusesOf(const IoLayout& layout, BusDirection direction) {
  return direction == BusDirection::Input ? layout.inputs : layout.outputs;
}

bool CountsMatch(const std::vector<BusSpec>& buses, const std::vector<int>& counts) {
  return std::equal(buses.begin(), buses.end(), counts.begin(), counts.end(),
                    [](const BusSpec& bus, int count) { return bus.channelCount == count; });
}

void CopyOrSilence(double** inputs, double** outputs, int inputCount, int outputCount, int nFrames) {
  if (nFrames <= 0) return;
  for (int i = 0; i < outputCount; ++i) {
    double* out = outputs[i];
    if (i < inputCount) {
      // The destination of std::copy must not start inside the source range, so in-place
      // processing, where the buffer already holds the result, skips the copy.
      if (out != inputs[i]) std::copy(inputs[i], inputs[i] + nFrames, out);
    } else {
      std::fill(out, out + nFrames, 0.0);
    }
  }
}

}  // namespace

PluginProcessor::PluginProcessor(const PluginConfig& config)
    : pluginKind(config.pluginKind),
      receivesMidi(config.receivesMidi),
      sendsMidi(config.sendsMidi),
      usesMpe(config.usesMpe),
      latencyFrames(config.latencyFrames) {
  int maxIn = 0;
  int maxOut = 0;
  ParseIoLayouts(config.ioLayoutSpec, ioLayouts, maxIn, maxOut);
  CreateSlots(maxIn, inputPointers_, inputChannels);
  CreateSlots(maxOut, outputPointers_, outputChannels);
}

PluginProcessor::~PluginProcessor() = default;

int PluginProcessor::MostBuses(BusDirection direction, int* outLayoutIdx) const {
  int most = 0;
  int mostIdx = 0;
  for (std::size_t i = 0; i < ioLayouts.size(); ++i) {
    const int buses = static_cast<int>(BusesOf(ioLayouts[i], direction).size());
    // With >= a later layout wins a tie: bus counts of 1, 2 and 2 give 2 with index 2. Without
    // layouts both results are 0.
    if (buses >= most) {
      most = buses;
      mostIdx = static_cast<int>(i);
    }
  }
  if (outLayoutIdx != nullptr) *outLayoutIdx = mostIdx;
  return most;
}

int PluginProcessor::FindIoLayout(const std::vector<int>& inputCounts, const std::vector<int>& outputCounts) const {
  for (std::size_t i = 0; i < ioLayouts.size(); ++i) {
    if (CountsMatch(ioLayouts[i].inputs, inputCounts) && CountsMatch(ioLayouts[i].outputs, outputCounts)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int PluginProcessor::MaxChannelsOnBus() const {
  if (ioLayouts.empty()) return 0;
  const std::vector<BusSpec>& firstInputs = ioLayouts.front().inputs;
  if (std::any_of(firstInputs.begin(), firstInputs.end(),
                  [](const BusSpec& bus) { return bus.channelCount == kAnyChannelCount; })) {
    return -1;
  }
  int widest = 0;
  for (const IoLayout& layout : ioLayouts) {
    if (!layout.inputs.empty()) widest = std::max(widest, layout.inputs.front().channelCount);
  }
  return widest;
}

void PluginProcessor::AdoptBlockSize(int nFrames) {
  if (nFrames == blockFrames) return;
  const std::size_t samples = static_cast<std::size_t>(std::max(nFrames, 0));
  // assign may reallocate and so move the samples, which means that a pointer entry aimed at a
  // work buffer has to be bound again after a size change.
  for (ChannelSlot& slot : inputChannels) slot.workBuffer.assign(samples, 0.0);
  for (ChannelSlot& slot : outputChannels) slot.workBuffer.assign(samples, 0.0);
  blockFrames = nFrames;
}

void PluginProcessor::BypassAudio(int nFrames) {
  double** inputs = InputPointers();
  double** outputs = OutputPointers();
  const int inputCount = InputSlotCount();
  const int outputCount = OutputSlotCount();
  LatencyLine* line = latencyLine.get();
  if (latencyFrames == 0 || line == nullptr || line->latencyFrames <= 0) {
    CopyOrSilence(inputs, outputs, inputCount, outputCount, nFrames);
    return;
  }
  const int latency = line->latencyFrames;
  // The smallest of the four counts keeps each index valid in both the delay line and the pointer
  // arrays; outputs beyond it are silenced at the end.
  const int delayed = std::min({line->inputCount, line->outputCount, inputCount, outputCount});
  for (int f = 0; f < nFrames; ++f) {
    for (int j = 0; j < delayed; ++j) {
      double& stored = line->buffer[static_cast<std::size_t>(j) * latency + line->writePosition];
      // Read first: the host may hand the same buffer for input and output.
      const double in = inputs[j][f];
      // The oldest sample leaves just before the new one takes its place, so latency samples per
      // channel are enough. With a latency of 3 after a Reset, frames 0 to 2 give zeros and frame
      // 3 gives the input of frame 0.
      outputs[j][f] = stored;
      stored = in;
    }
    // Advances once per frame, after the channel loop, because the channels share one position.
    line->writePosition = (line->writePosition + 1) % latency;
  }
  if (nFrames <= 0) return;
  for (int j = delayed; j < outputCount; ++j) std::fill(outputs[j], outputs[j] + nFrames, 0.0);
}

void PluginProcessor::RenderAudioBlock(double** inputs, double** outputs, int nFrames) {
  CopyOrSilence(inputs, outputs, InputSlotCount(), OutputSlotCount(), nFrames);
}

void PluginProcessor::ConsumeMidi(const MidiMessage& message) { EmitMidi(message); }

void PluginProcessor::ConsumeSysEx(const SysExMessage&) {}

void PluginProcessor::ResetAudioState() {}

void PluginProcessor::SetAudioActive(bool) {}

bool PluginProcessor::EmitMidiList(const MidiMessageList& messages) {
  bool allSent = true;
  // EmitMidi stands to the left of && so that it always runs: one message that fails does not keep
  // the later ones from being sent.
  for (const MidiMessage& message : messages) allSent = EmitMidi(message) && allSent;
  return allSent;
}

bool PluginProcessor::EmitSysEx(const SysExMessage&) { return false; }

void PluginProcessor::DescribeBus(BusDirection direction, int busIdx, int busCount, std::string& outName) const {
  if (direction == BusDirection::Input) {
    if (busCount == 1) {
      outName = "Input";
    } else if (busCount == 2) {
      outName = busIdx == 0 ? "Main" : "Aux";
    } else {
      outName = "Input " + std::to_string(busIdx);
    }
  } else {
    // A single output has no number; two are named "Output 0" and "Output 1".
    outName = busCount == 1 ? "Output" : "Output " + std::to_string(busIdx);
  }
}

void PluginProcessor::ChangeLatency(int frames) {
  latencyFrames = frames;
  // Reset also discards the audio still waiting in the line, so a bypass with a latency above zero
  // starts again with silence.
  if (latencyLine) latencyLine->Reset(frames);
}

void PluginProcessor::ChangeTailLength(int frames) { tailLength = frames; }

}  // namespace plugkit
