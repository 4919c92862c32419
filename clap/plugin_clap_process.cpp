/*
 * Runs one block of the host's audio through the audio step. Process reads the transport, binds
 * the host's ports to the bus tables, runs the step with a callback for the incoming events, then
 * writes the outgoing events and reports the tail. The bus tables are members that are refilled
 * for each block, and the block handed to the step points into them.
 */
#include <algorithm>

#include "clap/plugin_clap.h"

namespace plugkit {
namespace {

constexpr double kTimeFactor = 1.0 / 2147483648.0;  // 1 / CLAP_BEATTIME_FACTOR, 1 / CLAP_SECTIME_FACTOR

// Binds the host's ports, in port order, to consecutive channel slots.
int FillBuses(const clap_audio_buffer* ports, std::uint32_t portCount, std::vector<HostBus>& buses) {
  // Ports beyond the size of the bus table are ignored, and a null port array counts as no ports.
  const int count = static_cast<int>(std::min<std::size_t>(ports != nullptr ? portCount : 0, buses.size()));
  int slot = 0;
  for (int i = 0; i < count; ++i) {
    const clap_audio_buffer& port = ports[i];
    // The cap of 65536 keeps the conversion to int in range whatever count the host gives.
    const int channels = static_cast<int>(std::min<std::uint32_t>(port.channel_count, 1u << 16));
    buses[static_cast<std::size_t>(i)] = HostBus{channels, port.data32, port.data64, slot, true};
    // Ports of 2, 1 and 2 channels start at slots 0, 2 and 3.
    slot += channels;
  }
  return count;
}

const clap_audio_buffer* FirstWithChannels(const clap_audio_buffer* ports, std::uint32_t count) {
  return ports != nullptr && count > 0 && ports[0].channel_count > 0 ? &ports[0] : nullptr;
}

}  // namespace

void PluginCLAP::ReadTransport(const clap_event_transport& host) {
  TransportInfo& t = transport;
  t.bpm = (host.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 ? host.tempo : 120.0;
  // The host's position is fixed point, so 1073741824 means 0.5 seconds, which is sample 24000 at
  // 48 kHz. A position of -1 stands for a timeline the host does not provide.
  t.sampleTime = (host.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0
                     ? static_cast<double>(host.song_pos_seconds) * kTimeFactor * sampleRate
                     : -1.0;
  const bool beats = (host.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0;
  t.beatTime = beats ? static_cast<double>(host.song_pos_beats) * kTimeFactor : -1.0;
  t.barStartBeat = beats ? static_cast<double>(host.bar_start) * kTimeFactor : -1.0;
  t.loopStartBeat = beats ? static_cast<double>(host.loop_start_beats) * kTimeFactor : -1.0;
  t.loopEndBeat = beats ? static_cast<double>(host.loop_end_beats) * kTimeFactor : -1.0;
  const bool signature = (host.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0;
  t.meterTop = signature ? host.tsig_num : 4;
  t.meterBottom = signature ? host.tsig_denom : 4;
  t.isPlaying = (host.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
  t.isLooping = (host.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0;
}

clap_process_status PluginCLAP::Process(const clap_process& process) {
  // Without a transport the values of the last block that had one stay in place.
  if (process.transport != nullptr) ReadTransport(*process.transport);
  const clap_audio_buffer* first = FirstWithChannels(process.audio_inputs, process.audio_inputs_count);
  if (first == nullptr) first = FirstWithChannels(process.audio_outputs, process.audio_outputs_count);
  HostAudioBlock block;
  block.frames = static_cast<int>(process.frames_count);
  // One port decides the sample size for the whole block: the first input if it has channels, else
  // the first output. With neither, the block counts as 32-bit.
  block.sampleSize = first != nullptr && first->data64 != nullptr ? SampleSize::Float64 : SampleSize::Float32;
  block.inputBusCount = FillBuses(process.audio_inputs, process.audio_inputs_count, inputBuses_);
  block.inputs = inputBuses_.data();
  block.outputBusCount = FillBuses(process.audio_outputs, process.audio_outputs_count, outputBuses_);
  block.outputs = outputBuses_.data();
  // The callback captures process by reference, so it is valid only during this call.
  audioStep_.Process(block, [&](HostEvents& events) { HandOver(process.in_events, events); });
  WriteOutputEvents(process.out_events, block.frames);
  // Read once, so that the change notice and the returned status agree within a block. The
  // exchange below comes first in its condition and therefore clears tailChanged even when the
  // host has no tail extension.
  const bool hasTail = hostHasTail.load(std::memory_order_acquire);
  // With hostHasTail the extension is complete, so its accessor logs nothing
  // here on the audio thread.
  if (tailChanged.exchange(false, std::memory_order_acq_rel) && hasTail) hostProxy.Tail()->changed(hostProxy.Host());
  return hasTail ? CLAP_PROCESS_TAIL : CLAP_PROCESS_CONTINUE;
}

}  // namespace plugkit
