#pragma once

#include <memory>
#include <string>

#include "platform/audio_driver.h"
#include "platform/midi_ports.h"

namespace platform {

// Makes the program's audio driver and MIDI clients.
class AudioMidiDevices {
 public:
  virtual ~AudioMidiDevices() = default;
  // nullptr when the API is not available in this build.
  virtual std::unique_ptr<AudioDriver> CreateAudioDriver(AudioApi api, AudioErrorCallback onError) = 0;
  // nullptr, with the reason written to standard error, when the client
  // could not be made (no such MIDI system running).
  virtual std::unique_ptr<MidiInput> CreateMidiInput(MidiApi api, const std::string& clientName) = 0;
  virtual std::unique_ptr<MidiOutput> CreateMidiOutput(MidiApi api, const std::string& clientName) = 0;
};

}  // namespace platform
