#pragma once

#include "platform/audio_midi_devices.h"

namespace platform {

// The audio driver over RtAudio (ALSA, JACK, PulseAudio) and the MIDI
// clients over RtMidi (ALSA sequencer, JACK). ALSA's and JACK's own
// diagnostics are silenced for the process; the drivers' errors still reach
// their callbacks and standard error.
class RtAudioMidiDevices final : public AudioMidiDevices {
 public:
  RtAudioMidiDevices();

  std::unique_ptr<AudioDriver> CreateAudioDriver(AudioApi api, AudioErrorCallback onError) override;
  std::unique_ptr<MidiInput> CreateMidiInput(MidiApi api, const std::string& clientName) override;
  std::unique_ptr<MidiOutput> CreateMidiOutput(MidiApi api, const std::string& clientName) override;
};

}  // namespace platform
