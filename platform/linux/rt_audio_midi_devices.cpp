/*
 * Wraps RtAudio and RtMidi objects behind the platform's audio and MIDI interfaces. The factory
 * methods at the end build a library client for the requested API and return nullptr when it can't
 * be had. The libraries call back through static functions that receive the wrapper as user data
 * and forward to the stored callback, so a wrapper has to stay alive and in place while its stream
 * or MIDI callback is active.
 */
#include "platform/linux/rt_audio_midi_devices.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <vector>

#include "RtAudio.h"
#include "RtMidi.h"

namespace platform {
namespace {

// Installed by the RtAudioMidiDevices constructor in place of the handlers with which ALSA and
// JACK print to standard error.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

// A value outside the three cases gives UNSPECIFIED, which leaves the choice of API to RtAudio.
RtAudio::Api RtAudioApiOf(AudioApi api) {
  switch (api) {
    case AudioApi::Alsa:
      return RtAudio::LINUX_ALSA;
    case AudioApi::Jack:
      return RtAudio::UNIX_JACK;
    case AudioApi::Pulse:
      return RtAudio::LINUX_PULSE;
  }
  return RtAudio::UNSPECIFIED;
}

// Everything but Jack maps to the ALSA sequencer.
RtMidi::Api RtMidiApiOf(MidiApi api) { return api == MidiApi::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

// One RtAudio instance with at most one open stream. The usual order is DeviceIds, DeviceInfo,
// OpenStream, StartStream, then AbortStream and CloseStream.
class RtAudioDriver final : public AudioDriver {
 public:
  RtAudioDriver(RtAudio::Api api, AudioErrorCallback onError)
      : audio_(api, [onError = std::move(onError)](RtAudioErrorType, const std::string& text) {
          // Calling an empty std::function would throw, so a missing error callback is tested for
          // here.
          if (onError) onError(text);
        }) {}

  bool UsesApi(RtAudio::Api api) { return audio_.getCurrentApi() == api; }

  // Probes the devices again.
  std::vector<unsigned> DeviceIds() override {
    probedIds_ = audio_.getDeviceIds();
    return probedIds_;
  }

  // From the last probe; RtAudio reports an unknown id as an error.
  AudioDeviceInfo DeviceInfo(unsigned id) override {
    // Only ids from the latest DeviceIds call are looked up; before the first call every id yields
    // a default AudioDeviceInfo.
    if (std::find(probedIds_.begin(), probedIds_.end(), id) == probedIds_.end()) return AudioDeviceInfo();
    const RtAudio::DeviceInfo info = audio_.getDeviceInfo(id);
    return AudioDeviceInfo{info.name, info.inputChannels, info.outputChannels, info.isDefaultInput,
                           info.isDefaultOutput, info.sampleRates};
  }

  bool OpenStream(const AudioStreamChannels* output, const AudioStreamChannels* input, unsigned sampleRate,
                  unsigned* bufferFrames, AudioStreamCallback callback, void* user) override {
    // Both are stored before the stream opens because OnAudio reads them from the audio thread
    // without a lock.
    callback_ = callback;
    user_ = user;
    RtAudio::StreamParameters out;
    RtAudio::StreamParameters in;
    if (output) out = RtAudio::StreamParameters{output->deviceId, output->channelCount, output->firstChannel};
    if (input) in = RtAudio::StreamParameters{input->deviceId, input->channelCount, input->firstChannel};
    RtAudio::StreamOptions options;
    // Each channel's samples lie together: with 256 frames, the second channel starts at index 256
    // of the buffer, not at index 1.
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.numberOfBuffers = 0;
    options.streamName = "";
    options.priority = 0;
    // A null parameter block leaves that direction out. RtAudio may write the buffer size it
    // really got into bufferFrames, so the caller should read it back. RTAUDIO_FLOAT64 is what
    // makes the casts to double in OnAudio valid.
    return audio_.openStream(output ? &out : nullptr, input ? &in : nullptr, RTAUDIO_FLOAT64, sampleRate,
                             bufferFrames, &RtAudioDriver::OnAudio, this, &options) == RTAUDIO_NO_ERROR;
  }

  bool StartStream() override { return audio_.startStream() == RTAUDIO_NO_ERROR; }
  void AbortStream() override {
    // Aborting discards output still queued instead of playing it out. The test keeps a call on a
    // stopped stream from being reported as an error.
    if (audio_.isStreamRunning()) audio_.abortStream();
  }
  void CloseStream() override {
    if (audio_.isStreamOpen()) audio_.closeStream();
  }
  bool IsStreamOpen() const override { return audio_.isStreamOpen(); }
  bool IsStreamRunning() const override { return audio_.isStreamRunning(); }

 private:
  // Runs on RtAudio's thread. The callback's result goes back unchanged, so it also decides
  // whether the stream goes on (0) or stops; stream time and status are dropped.
  static int OnAudio(void* output, void* input, unsigned frames, double, RtAudioStreamStatus, void* data) {
    auto* self = static_cast<RtAudioDriver*>(data);
    return self->callback_(static_cast<double*>(output), static_cast<double*>(input), frames, self->user_);
  }

  RtAudio audio_;
  std::vector<unsigned> probedIds_;
  AudioStreamCallback callback_ = nullptr;
  void* user_ = nullptr;
};

// The port handling shared by input and output: Base is the platform interface, Client the RtMidi
// class. The client must not be null, since no method checks it.
template <class Base, class Client>
class RtMidiClient : public Base {
 public:
  explicit RtMidiClient(std::unique_ptr<Client> client) : client_(std::move(client)) {}

  unsigned PortCount() override { return client_->getPortCount(); }
  std::string PortName(unsigned index) override { return client_->getPortName(index); }
  bool OpenPort(unsigned index, const std::string& portName) override {
    try {
      client_->openPort(index, portName);
      // Returning without an exception is not taken as success; the port's own state decides.
      return client_->isPortOpen();
    } catch (const RtMidiError& error) {
      error.printMessage();
      return false;
    }
  }
  void ClosePort() override { client_->closePort(); }

 protected:
  std::unique_ptr<Client> client_;
};

class RtMidiInput final : public RtMidiClient<MidiInput, RtMidiIn> {
 public:
  using RtMidiClient::RtMidiClient;

  // The fields are set before RtMidi learns of OnMessage, since a message may arrive on its input
  // thread right after registration.
  void SetCallback(MidiInputCallback callback, void* user) override {
    callback_ = callback;
    user_ = user;
    client_->setCallback(&RtMidiInput::OnMessage, this);
  }
  void CancelCallback() override { client_->cancelCallback(); }
  void IgnoreTypes(bool sysEx, bool timing, bool activeSensing) override {
    client_->ignoreTypes(sysEx, timing, activeSensing);
  }

 private:
  // The bytes stay in RtMidi's vector, so the callback must copy what it wants to keep after it
  // returns.
  static void OnMessage(double timeStamp, std::vector<unsigned char>* message, void* data) {
    auto* self = static_cast<RtMidiInput*>(data);
    self->callback_(timeStamp, message->data(), message->size(), self->user_);
  }

  MidiInputCallback callback_ = nullptr;
  void* user_ = nullptr;
};

class RtMidiOutput final : public RtMidiClient<MidiOutput, RtMidiOut> {
 public:
  using RtMidiClient::RtMidiClient;

  // Turns RtMidi's exception into a false result, so callers need no knowledge of RtMidiError.
  bool SendMessage(const std::uint8_t* bytes, std::size_t size) override {
    try {
      client_->sendMessage(bytes, size);
      return true;
    } catch (const RtMidiError& error) {
      error.printMessage();
      return false;
    }
  }
};

// RtMidi's constructors throw when the client can't be made, for example with no sequencer or
// server to connect to; here that becomes nullptr.
template <class Client>
std::unique_ptr<Client> NewClient(MidiApi api, const std::string& clientName) {
  try {
    return std::make_unique<Client>(RtMidiApiOf(api), clientName);
  } catch (const RtMidiError& error) {
    error.printMessage();
    return nullptr;
  }
}

}  // namespace

// The handlers are global to each library, so they also silence other users of ALSA and JACK in
// the process.
RtAudioMidiDevices::RtAudioMidiDevices() {
  snd_lib_error_set_handler(&QuietAlsa);
  jack_set_error_function(&QuietJack);
  jack_set_info_function(&QuietJack);
}

std::unique_ptr<AudioDriver> RtAudioMidiDevices::CreateAudioDriver(AudioApi api, AudioErrorCallback onError) {
  auto driver = std::make_unique<RtAudioDriver>(RtAudioApiOf(api), std::move(onError));
  // RtAudio falls back to another API when the one asked for is missing.
  return driver->UsesApi(RtAudioApiOf(api)) ? std::move(driver) : nullptr;
}

std::unique_ptr<MidiInput> RtAudioMidiDevices::CreateMidiInput(MidiApi api, const std::string& clientName) {
  std::unique_ptr<RtMidiIn> client = NewClient<RtMidiIn>(api, clientName);
  return client ? std::make_unique<RtMidiInput>(std::move(client)) : nullptr;
}

std::unique_ptr<MidiOutput> RtAudioMidiDevices::CreateMidiOutput(MidiApi api, const std::string& clientName) {
  std::unique_ptr<RtMidiOut> client = NewClient<RtMidiOut>(api, clientName);
  return client ? std::make_unique<RtMidiOutput>(std::move(client)) : nullptr;
}

}  // namespace platform
