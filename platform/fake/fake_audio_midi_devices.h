#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_midi_devices.h"

namespace platform {

// A device of a fake driver with its id.
struct FakeAudioDevice {
  unsigned id = 0;
  AudioDeviceInfo info;
};

struct FakeStreamOpen {
  std::optional<AudioStreamChannels> output;
  std::optional<AudioStreamChannels> input;
  unsigned sampleRate = 0;
  unsigned bufferFrames = 0;
};

// A driver over a test's device list. Its stream runs only when the test
// calls RunCallback, on the test's thread, or from a thread of the test's
// own with RunCallbacksOnThread.
class FakeAudioDriver final : public AudioDriver {
 public:
  FakeAudioDriver(std::vector<FakeAudioDevice> devices, AudioErrorCallback onError);
  ~FakeAudioDriver() override;

  std::vector<unsigned> DeviceIds() override;
  AudioDeviceInfo DeviceInfo(unsigned id) override;
  bool OpenStream(const AudioStreamChannels* output, const AudioStreamChannels* input, unsigned sampleRate,
                  unsigned* bufferFrames, AudioStreamCallback callback, void* user) override;
  bool StartStream() override;
  void AbortStream() override;
  void CloseStream() override;
  bool IsStreamOpen() const override { return open_; }
  bool IsStreamRunning() const override { return running_; }

  // One callback of the running stream with the opened buffer size; the
  // output is filled with `fill` first. False when the stream does not run.
  bool RunCallback(double fill = 0.0);
  // Calls back every few milliseconds from a thread of its own while the
  // stream runs, as a driver does; stopped by AbortStream and CloseStream.
  void RunCallbacksOnThread();

  std::vector<FakeAudioDevice> devices;
  // Sample rates the driver refuses to open a stream at.
  std::vector<unsigned> refusedRates;
  // When set, a stream opens with this buffer size whatever is asked.
  unsigned forcedBufferFrames = 0;
  bool refuseStart = false;
  // Calls back once from inside StartStream, as a driver whose stream runs
  // before its start returns; that buffer lands in startOutput.
  bool callBackDuringStart = false;
  std::vector<double> startOutput;
  std::vector<FakeStreamOpen> opens;
  int aborts = 0;
  int closes = 0;
  // The buffers of the last callback, channel after channel.
  std::vector<double> output;
  std::vector<double> input;

 private:
  void StopThread();

  AudioErrorCallback onError_;
  AudioStreamCallback callback_ = nullptr;
  void* user_ = nullptr;
  FakeStreamOpen current_;
  bool open_ = false;
  bool running_ = false;
  struct CallbackThread;
  std::unique_ptr<CallbackThread> thread_;
};

// MIDI ports of a test; Deliver plays the MIDI input thread.
class FakeMidiInput final : public MidiInput {
 public:
  explicit FakeMidiInput(std::vector<std::string> ports) : ports(std::move(ports)) {}

  unsigned PortCount() override { return static_cast<unsigned>(ports.size()); }
  std::string PortName(unsigned index) override {
    ++nameQueries;
    return index < ports.size() ? ports[index] : std::string();
  }
  bool OpenPort(unsigned index, const std::string& portName) override;
  void ClosePort() override { openIndex.reset(); }
  void SetCallback(MidiInputCallback callback, void* user) override {
    callback_ = callback;
    user_ = user;
  }
  void CancelCallback() override {
    callback_ = nullptr;
    ++cancelCalls;
  }
  void IgnoreTypes(bool sysEx, bool timing, bool activeSensing) override {
    ignoresSysEx = sysEx;
    ignoresTiming = timing;
    ignoresActiveSensing = activeSensing;
  }

  // Hands the bytes to the callback, as RtMidi would after its filters.
  void Deliver(const std::vector<std::uint8_t>& bytes);

  std::vector<std::string> ports;
  std::vector<unsigned> refusedPorts;
  std::optional<unsigned> openIndex;
  std::vector<std::string> ownPortNames;
  int nameQueries = 0;
  int cancelCalls = 0;
  bool ignoresSysEx = true;
  bool ignoresTiming = true;
  bool ignoresActiveSensing = true;

 private:
  MidiInputCallback callback_ = nullptr;
  void* user_ = nullptr;
};

class FakeMidiOutput final : public MidiOutput {
 public:
  explicit FakeMidiOutput(std::vector<std::string> ports) : ports(std::move(ports)) {}

  unsigned PortCount() override { return static_cast<unsigned>(ports.size()); }
  std::string PortName(unsigned index) override {
    ++nameQueries;
    return index < ports.size() ? ports[index] : std::string();
  }
  bool OpenPort(unsigned index, const std::string& portName) override;
  void ClosePort() override {
    openIndex.reset();
    ++closeCalls;
  }
  bool SendMessage(const std::uint8_t* bytes, std::size_t size) override {
    sent.emplace_back(bytes, bytes + size);
    return true;
  }

  std::vector<std::string> ports;
  std::optional<unsigned> openIndex;
  std::vector<std::string> ownPortNames;
  int nameQueries = 0;
  int closeCalls = 0;
  std::vector<std::vector<std::uint8_t>> sent;
};

// Devices and ports a test sets up per API. The objects it makes stay
// reachable through the last* pointers while they live.
class FakeAudioMidiDevices final : public AudioMidiDevices {
 public:
  std::unique_ptr<AudioDriver> CreateAudioDriver(AudioApi api, AudioErrorCallback onError) override;
  std::unique_ptr<MidiInput> CreateMidiInput(MidiApi api, const std::string& clientName) override;
  std::unique_ptr<MidiOutput> CreateMidiOutput(MidiApi api, const std::string& clientName) override;

  std::map<AudioApi, std::vector<FakeAudioDevice>> audioDevices;
  std::vector<std::string> midiInputPorts;
  std::vector<std::string> midiOutputPorts;
  bool midiInputFails = false;
  bool midiOutputFails = false;
  std::vector<AudioApi> driversMade;
  std::vector<std::pair<MidiApi, std::string>> midiClientsMade;
  FakeAudioDriver* lastDriver = nullptr;
  FakeMidiInput* lastMidiInput = nullptr;
  FakeMidiOutput* lastMidiOutput = nullptr;
};

}  // namespace platform
