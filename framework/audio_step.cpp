/*
 * Takes one host block through the processor: waiting MIDI and SysEx from the view go first, then
 * the audio follows in pieces. RenderBlock chooses the pieces; RenderPiece binds the slots of both
 * directions, renders or bypasses, and copies 32-bit outputs back to the host. The slots are
 * shared state that Bind rewrites for each piece, so a pointer taken from one is good for that
 * piece only.
 */
#include "framework/audio_step.h"

#include <algorithm>

#include "core/sample_conversion.h"

namespace plugkit {

// rules is declared before events_, so it is already set when events_ is built from it.
AudioStep::AudioStep(PluginAPIBase& plugin, PluginProcessor& processor, const AudioStepRules& stepRules)
    : rules(stepRules), plugin_(plugin), processor_(processor), events_(plugin, processor, rules) {}

void AudioStep::Process(const HostAudioBlock& block) {
  Process(block, [](HostEvents&) {});
}

void AudioStep::TakeViewEventsAndRender(const HostAudioBlock& block) {
  MidiMessage midi;
  while (plugin_.midiRingFromView.Pop(midi)) processor_.ConsumeMidi(midi);
  if (rules.viewSysExToEmitSysEx) {
    while (plugin_.sysexRingFromView.Pop(sysexFromView_)) {
      processor_.EmitSysEx(SysExMessage{sysexFromView_.sampleOffset, sysexFromView_.size, sysexFromView_.data});
    }
  }
  RenderBlock(block);
}

void AudioStep::RenderBlock(const HostAudioBlock& block) {
  const int frames = std::max(block.frames, 0);
  const int pieceLimit = processor_.blockFrames;
  if (frames == 0) {
    // An empty block still reaches the processor once with n = 0, even when there is no block size
    // yet.
    RenderPiece(block, 0, 0);
    return;
  }
  if (pieceLimit <= 0) {
    SilenceHostOutputs(block);
    return;
  }
  // With a limit of 512, a block of 1000 frames renders as 512 frames from 0 and 488 from 512.
  for (int start = 0; start < frames; start += pieceLimit) {
    RenderPiece(block, start, std::min(pieceLimit, frames - start));
  }
}

void AudioStep::RenderPiece(const HostAudioBlock& block, int start, int n) {
  Bind(processor_.inputChannels, block.inputs, block.inputBusCount, block.sampleSize, true, start, n);
  Bind(processor_.outputChannels, block.outputs, block.outputBusCount, block.sampleSize, false, start, n);
  if (processor_.isBypassed) {
    processor_.BypassAudio(n);
  } else {
    processor_.RenderAudioBlock(processor_.InputPointers(), processor_.OutputPointers(), n);
  }
  for (ChannelSlot& slot : processor_.outputChannels) {
    // Only 32-bit outputs have a hostBuffer; 64-bit ones were bound to the host's memory directly
    // and need no copy.
    if (slot.isConnected && slot.hostBuffer != nullptr) CopyDoubleToFloat(slot.hostBuffer, slot.workBuffer.data(), n);
  }
}

void AudioStep::Bind(std::vector<ChannelSlot>& slots, const HostBus* buses, int busCount, SampleSize size,
                     bool inputs, int start, int n) {
  // Every slot is reset first, because a bus that is now inactive or absent would otherwise leave
  // its slots pointing at host memory of an earlier call.
  for (ChannelSlot& slot : slots) {
    slot.isConnected = false;
    *slot.bufferRef = slot.workBuffer.data();
    slot.hostBuffer = nullptr;
  }
  const int slotCount = static_cast<int>(slots.size());
  for (int b = 0; buses != nullptr && b < busCount; ++b) {
    const HostBus& bus = buses[b];
    if (!bus.active) continue;
    for (int k = 0; k < bus.channelCount; ++k) {
      const int s = bus.firstSlot + k;
      // A negative slot is skipped because later channels may still reach slot 0: with firstSlot
      // -1, channel 1 does. Past the last slot no later channel can fit, so the loop ends.
      if (s < 0) continue;
      if (s >= slotCount) break;
      ChannelSlot& slot = slots[static_cast<std::size_t>(s)];
      if (size == SampleSize::Float64) {
        double* channel = bus.channels64 != nullptr ? bus.channels64[k] : nullptr;
        if (channel == nullptr) continue;
        *slot.bufferRef = channel + start;
      } else {
        float* channel = bus.channels32 != nullptr ? bus.channels32[k] : nullptr;
        if (channel == nullptr) continue;
        if (inputs) {
          // Only the host side is offset by start; each piece fills the work buffer from index 0,
          // so the buffer needs room for one piece, not for the whole block.
          CopyFloatToDouble(slot.workBuffer.data(), channel + start, n);
        } else {
          slot.hostBuffer = channel + start;
        }
      }
      slot.isConnected = true;
    }
  }
  // A work buffer that stands in for a missing input holds silence, not
  // what an earlier block left there.
  if (!inputs || n <= 0) return;
  for (ChannelSlot& slot : slots) {
    if (!slot.isConnected) std::fill(slot.workBuffer.begin(), slot.workBuffer.begin() + n, 0.0);
  }
}

// Walks the host's buses instead of the slots, so active channels that no slot covers are zeroed
// too, over the whole block at once.
void AudioStep::SilenceHostOutputs(const HostAudioBlock& block) {
  const int frames = std::max(block.frames, 0);
  for (int b = 0; block.outputs != nullptr && b < block.outputBusCount; ++b) {
    const HostBus& bus = block.outputs[b];
    if (!bus.active) continue;
    for (int k = 0; k < bus.channelCount; ++k) {
      if (block.sampleSize == SampleSize::Float64) {
        double* channel = bus.channels64 != nullptr ? bus.channels64[k] : nullptr;
        if (channel != nullptr) std::fill(channel, channel + frames, 0.0);
      } else {
        float* channel = bus.channels32 != nullptr ? bus.channels32[k] : nullptr;
        if (channel != nullptr) std::fill(channel, channel + frames, 0.0f);
      }
    }
  }
}

}  // namespace plugkit
