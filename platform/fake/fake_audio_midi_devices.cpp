/*
 * Plays audio and MIDI devices from lists in memory and records what the caller asked for. A
 * stream goes from OpenStream, which keeps the callback and the buffer size, to StartStream, after
 * which RunCallback or a worker thread hands buffers to that callback. Aborting and closing join
 * the worker before they change the stream's state, so it makes no more calls once they return.
 * The factory methods give each object to the caller and keep only a plain pointer to it.
 */
#include "platform/fake/fake_audio_midi_devices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

struct FakeAudioDriver::CallbackThread {
  // Atomic because StopThread sets it on one thread while the worker polls it on another.
  std::atomic<bool> stop{false};
  std::thread thread;
};

FakeAudioDriver::FakeAudioDriver(std::vector<FakeAudioDevice> list, AudioErrorCallback onError)
    : devices(std::move(list)), onError_(std::move(onError)) {}

// Destroying a std::thread that is still joinable would end the program, so the worker is joined
// first.
FakeAudioDriver::~FakeAudioDriver() { StopThread(); }

std::vector<unsigned> FakeAudioDriver::DeviceIds() {
  std::vector<unsigned> ids;
  for (const FakeAudioDevice& device : devices) ids.push_back(device.id);
  return ids;
}

AudioDeviceInfo FakeAudioDriver::DeviceInfo(unsigned id) {
  for (const FakeAudioDevice& device : devices) {
    if (device.id == id) return device.info;
  }
  return AudioDeviceInfo();
}

bool FakeAudioDriver::OpenStream(const AudioStreamChannels* out, const AudioStreamChannels* in, unsigned sampleRate,
                                 unsigned* bufferFrames, AudioStreamCallback callback, void* user) {
  FakeStreamOpen asked;
  if (out) asked.output = *out;
  if (in) asked.input = *in;
  asked.sampleRate = sampleRate;
  asked.bufferFrames = *bufferFrames;
  // Recorded before the checks, so refused attempts are listed too.
  opens.push_back(asked);
  if (open_ || std::find(refusedRates.begin(), refusedRates.end(), sampleRate) != refusedRates.end()) {
    if (onError_) onError_("fake driver: the rate " + std::to_string(sampleRate) + " is not supported");
    return false;
  }
  // With 512 frames asked and 256 forced, the caller and current_ get 256, while the entry in
  // opens still says 512.
  if (forcedBufferFrames != 0) *bufferFrames = forcedBufferFrames;
  asked.bufferFrames = *bufferFrames;
  current_ = asked;
  callback_ = callback;
  user_ = user;
  open_ = true;
  return true;
}

bool FakeAudioDriver::StartStream() {
  if (!open_ || refuseStart) return false;
  // Must precede the callback below: RunCallback does nothing while running_ is false.
  running_ = true;
  if (callBackDuringStart) {
    RunCallback(0.5);
    startOutput = output;
  }
  return true;
}

void FakeAudioDriver::AbortStream() {
  StopThread();
  if (running_) ++aborts;
  running_ = false;
}

void FakeAudioDriver::CloseStream() {
  StopThread();
  if (open_) ++closes;
  open_ = false;
  running_ = false;
}

bool FakeAudioDriver::RunCallback(double fill) {
  if (!running_) return false;
  const unsigned frames = current_.bufferFrames;
  // Two channels of 256 frames give 512 samples; a stream without outputs gives an empty buffer.
  // Samples the callback leaves alone keep the fill value.
  output.assign(static_cast<std::size_t>(frames) * (current_.output ? current_.output->channelCount : 0), fill);
  input.assign(static_cast<std::size_t>(frames) * (current_.input ? current_.input->channelCount : 0), fill);
  callback_(output.data(), current_.input ? input.data() : nullptr, frames, user_);
  return true;
}

void FakeAudioDriver::RunCallbacksOnThread() {
  StopThread();
  thread_ = std::make_unique<CallbackThread>();
  const unsigned frames = current_.bufferFrames;
  const std::size_t outputSamples = static_cast<std::size_t>(frames) * (current_.output ? current_.output->channelCount : 0);
  thread_->thread = std::thread([this, frames, outputSamples, stop = &thread_->stop] {
    // The worker's own buffer, so the output and input members keep what the last RunCallback left
    // there.
    std::vector<double> buffer(outputSamples);
    while (!stop->load()) {
      callback_(buffer.data(), nullptr, frames, user_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

void FakeAudioDriver::StopThread() {
  if (!thread_) return;
  // Set before the join, which would otherwise wait forever for the loop to end.
  thread_->stop = true;
  thread_->thread.join();
  thread_.reset();
}

bool FakeMidiInput::OpenPort(unsigned index, const std::string& portName) {
  if (index >= ports.size() || std::find(refusedPorts.begin(), refusedPorts.end(), index) != refusedPorts.end()) {
    return false;
  }
  openIndex = index;
  ownPortNames.push_back(portName);
  return true;
}

void FakeMidiInput::Deliver(const std::vector<std::uint8_t>& bytes) {
  // After CancelCallback the bytes are dropped.
  if (callback_) callback_(0.0, bytes.data(), bytes.size(), user_);
}

bool FakeMidiOutput::OpenPort(unsigned index, const std::string& portName) {
  if (index >= ports.size()) return false;
  openIndex = index;
  ownPortNames.push_back(portName);
  return true;
}

std::unique_ptr<AudioDriver> FakeAudioMidiDevices::CreateAudioDriver(AudioApi api, AudioErrorCallback onError) {
  driversMade.push_back(api);
  // An API without an entry in audioDevices gets an empty one here, and so a driver without
  // devices rather than nullptr.
  auto driver = std::make_unique<FakeAudioDriver>(audioDevices[api], std::move(onError));
  lastDriver = driver.get();
  return driver;
}

std::unique_ptr<MidiInput> FakeAudioMidiDevices::CreateMidiInput(MidiApi api, const std::string& clientName) {
  // Noted before the failure check, so failed attempts count as well.
  midiClientsMade.emplace_back(api, clientName);
  if (midiInputFails) return nullptr;
  auto input = std::make_unique<FakeMidiInput>(midiInputPorts);
  lastMidiInput = input.get();
  return input;
}

std::unique_ptr<MidiOutput> FakeAudioMidiDevices::CreateMidiOutput(MidiApi api, const std::string& clientName) {
  midiClientsMade.emplace_back(api, clientName);
  if (midiOutputFails) return nullptr;
  auto output = std::make_unique<FakeMidiOutput>(midiOutputPorts);
  lastMidiOutput = output.get();
  return output;
}

}  // namespace platform
