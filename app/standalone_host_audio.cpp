// The standalone host's audio driver, devices and stream.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/audio_fade.h"
#include "app/plugin_app.h"
#include "app/standalone_host.h"

namespace plugkit {
namespace {

constexpr const char* kCheckAudioSettings = "Please check the audio settings";
constexpr auto kFadeOutPoll = std::chrono::milliseconds(10);
// The fade-out wait lasts a few device buffers: a driver that stopped
// calling back cannot hold the UI thread longer.
constexpr int kFadeOutWaitBuffers = 3;
constexpr auto kFadeOutWaitMargin = std::chrono::milliseconds(100);

}  // namespace

bool StandaloneHost::RecreateAudioDriver() {
  StopAudioStream();
  audio.reset();
  // Device ids belong to the driver object that handed them out.
  defaultInputDevice.reset();
  defaultOutputDevice.reset();
  // Without I/O this succeeds and leaves audio null, which is why the other methods test audio
  // before using it.
  if (InNoIoMode()) return true;
  const std::optional<platform::AudioApi> api = AudioApiOfDriver(currentSettings.driverType);
  if (!api) return false;
  audio = services_.devices.CreateAudioDriver(*api, &StandaloneHost::StreamErrorCallback);
  return audio != nullptr;
}

void StandaloneHost::ScanAudioDevices() {
  inputDeviceIds.clear();
  outputDeviceIds.clear();
  // The lists are already empty here, so a missing driver leaves no ids of an earlier one behind.
  if (!audio) return;
  for (const unsigned id : audio->DeviceIds()) {
    const platform::AudioDeviceInfo info = audio->DeviceInfo(id);
    // A device with both inputs and outputs lands in both lists.
    if (info.inputChannels > 0) inputDeviceIds.push_back(id);
    if (info.outputChannels > 0) outputDeviceIds.push_back(id);
    if (info.isDefaultInput) defaultInputDevice = id;
    if (info.isDefaultOutput) defaultOutputDevice = id;
  }
}

platform::AudioDeviceInfo StandaloneHost::DeviceInfoOf(unsigned deviceId) const {
  return audio ? audio->DeviceInfo(deviceId) : platform::AudioDeviceInfo();
}

std::string StandaloneHost::DisplayNameOfDevice(unsigned deviceId) const {
  const std::string name = DeviceInfoOf(deviceId).name;
  const std::size_t colon = name.find(':');
  // "Driver:Card: Out" becomes "Card: Out", since only the first colon counts, and a blank after
  // it is kept. A name without a colon stays whole.
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::optional<unsigned> StandaloneHost::FindDeviceByName(const std::string& displayName) const {
  if (!audio) return std::nullopt;
  for (const unsigned id : audio->DeviceIds()) {
    // Compares the shortened names, the form in which the settings keep them. When two devices
    // share one, the first in the driver's order wins.
    if (DisplayNameOfDevice(id) == displayName) return id;
  }
  return std::nullopt;
}

bool StandaloneHost::ApplyAudioSettings() {
  if (InNoIoMode()) return true;
  const int inputCount = plugin->InputSlotCount();
  std::optional<unsigned> input = FindDeviceByName(currentSettings.audioInputDevice);
  std::optional<unsigned> output = FindDeviceByName(currentSettings.audioOutputDevice);
  bool save = false;
  bool missing = false;
  // A plug-in without inputs needs no input device, so a missing one is no error then.
  if (!input && inputCount > 0) {
    if (defaultInputDevice) {
      input = defaultInputDevice;
      if (!inputDeviceIds.empty()) {
        currentSettings.audioInputDevice = DisplayNameOfDevice(*input);
        save = true;
      }
    } else {
      missing = true;
    }
  }
  if (!output) {
    if (defaultOutputDevice) {
      output = defaultOutputDevice;
      if (!outputDeviceIds.empty()) {
        currentSettings.audioOutputDevice = DisplayNameOfDevice(*output);
        save = true;
      }
    } else {
      missing = true;
    }
  }
  // Saved before the missing check, so a replacement found for one direction is kept even when the
  // other has no device.
  if (save) StoreSettingsFile();
  if (missing) {
    services_.messageBox.Show(MessageOwner(), kCheckAudioSettings, "Error", platform::MessageBoxButtons::Ok);
    return false;
  }
  // The input is empty here only when the plug-in has no inputs, and then StartAudioStream passes
  // no input, so the 0 is never opened. The output is certain to be set, as a missing one has
  // returned above.
  return StartAudioStream(input.value_or(0), *output, currentSettings.sampleRate, currentSettings.bufferSize);
}

bool StandaloneHost::StartAudioStream(unsigned inputDeviceId, unsigned outputDeviceId, unsigned sampleRate,
                                      unsigned bufferFrames) {
  StopAudioStream();
  const unsigned inputCount = static_cast<unsigned>(plugin->InputSlotCount());
  const unsigned outputCount = static_cast<unsigned>(plugin->OutputSlotCount());
  const platform::AudioStreamChannels output{outputDeviceId, outputCount, 0};
  const platform::AudioStreamChannels input{inputDeviceId, inputCount, 0};
  streamBufferFrames = bufferFrames;
  // The flags can be reset plainly because StopAudioStream has closed the old stream, so no
  // callback reads them now.
  streamStarted = false;
  firstCallbackDone = false;
  streamEnding = false;
  fadeOutDone = false;
  streamSampleRate = sampleRate;
  // Done before the driver is checked, so the plug-in takes on the block size and sample rate even
  // when no stream can be opened.
  plugin->AdoptBlockSize(kSubBlockFrames);
  plugin->sampleRate = streamSampleRate;
  plugin->ResetAudioState();
  if (!audio) return false;

  unsigned frames = streamBufferFrames;
  unsigned opened = inputCount;
  if (!audio->OpenStream(&output, inputCount > 0 ? &input : nullptr, sampleRate, &frames,
                         &StandaloneHost::StreamAudioCallback, this)) {
    if (inputCount == 0) return false;
    // The driver may have changed frames in the failed attempt, so the second one, with output
    // only, starts from the requested size again. With opened at 0 the callback hands the plug-in
    // no inputs.
    frames = streamBufferFrames;
    opened = 0;
    if (!audio->OpenStream(&output, nullptr, sampleRate, &frames, &StandaloneHost::StreamAudioCallback, this)) {
      return false;
    }
  }
  grantedBufferFrames_ = frames;
  openedInputChannels = static_cast<std::int32_t>(opened);
  // Sized before the stream starts, because the callback writes into these lists and must not
  // allocate.
  inputPointers.assign(opened, nullptr);
  outputPointers.assign(outputCount, nullptr);
  if (!audio->StartStream()) return false;
  streamStarted.store(true, std::memory_order_release);
  activeSettings = currentSettings;
  streamExpected_ = true;
  return true;
}

void StandaloneHost::StopAudioStream() {
  // Cleared even when no stream is open, so that CheckStreamAlive does not report a stop the host
  // asked for.
  streamExpected_ = false;
  if (!audio || !audio->IsStreamOpen()) return;
  if (audio->IsStreamRunning()) {
    streamEnding = true;
    // The lower bounds keep the division away from zero. With 512 frames at 44100 Hz a buffer
    // lasts about 11.6 ms, so the wait ends after three of them plus 100 ms, about 135 ms, if the
    // callback never answers.
    const double bufferSeconds = static_cast<double>(std::max(grantedBufferFrames_, 1u)) /
                                 std::max(streamSampleRate, 1.0);
    const auto deadline = std::chrono::steady_clock::now() + kFadeOutWaitMargin +
                          std::chrono::duration<double>(kFadeOutWaitBuffers * bufferSeconds);
    while (!fadeOutDone && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kFadeOutPoll);
    audio->AbortStream();
  }
  audio->CloseStream();
}

bool StandaloneHost::StreamRunning() const { return audio && audio->IsStreamRunning(); }

void StandaloneHost::CheckStreamAlive() {
  if (!streamExpected_ || StreamRunning()) return;
  // Cleared before the box opens, so timer ticks that arrive while it is up do not report the same
  // loss again.
  streamExpected_ = false;
  std::fprintf(stderr, "\nerrorCallback: the audio stream has stopped\n\n");
  services_.messageBox.Show(MessageOwner(), kCheckAudioSettings, "Error", platform::MessageBoxButtons::Ok);
}

int StandaloneHost::StreamAudioCallback(double* output, double* input, unsigned frames, void* user) {
  StandaloneHost& host = *static_cast<StandaloneHost*>(user);
  PluginAPP& plugin = *host.plugin;
  const int inputs = input != nullptr ? host.openedInputChannels.load(std::memory_order_relaxed) : 0;
  const int outputs = plugin.OutputSlotCount();
  const int n = static_cast<int>(frames);
  const bool ending = host.streamEnding.load(std::memory_order_acquire);
  // The first audible buffer fades in and the last one fades out; when both fall together, ending
  // decides the direction.
  const bool fade = !host.firstCallbackDone.load(std::memory_order_relaxed) || ending;

  if (!host.streamStarted.load(std::memory_order_acquire)) {
    std::fill(output, output + static_cast<long>(outputs) * n, 0.0);
    // Returns without setting firstCallbackDone, so the fade-in is still to come.
    return 0;
  }
  // The fade-out has been played; buffers that the driver still asks for before the abort stay
  // silent.
  if (host.fadeOutDone.load(std::memory_order_relaxed)) {
    std::fill(output, output + static_cast<long>(outputs) * n, 0.0);
  } else {
    if (fade) ApplyFade(input, inputs, n, ending);
    // 100 frames are handed over as 64 and then 36, so a block can be shorter than the size the
    // plug-in adopted but never longer.
    for (int start = 0; start < n; start += kSubBlockFrames) {
      const int m = std::min(kSubBlockFrames, n - start);
      // Channels lie one after another in the device buffer, n frames each: with n = 512, channel
      // 1 of the sub-block at 64 starts at sample 576.
      for (int c = 0; c < inputs; ++c) host.inputPointers[c] = input + static_cast<long>(c) * n + start;
      for (int c = 0; c < outputs; ++c) host.outputPointers[c] = output + static_cast<long>(c) * n + start;
      plugin.ProcessDeviceBlock(inputs > 0 ? host.inputPointers.data() : nullptr,
                                outputs > 0 ? host.outputPointers.data() : nullptr, m);
    }
    if (fade) ApplyFade(output, outputs, n, ending);
    // Set only after the faded buffer is complete, since StopAudioStream aborts the stream as soon
    // as it sees the flag.
    if (ending) host.fadeOutDone.store(true, std::memory_order_release);
  }
  host.firstCallbackDone.store(true, std::memory_order_relaxed);
  return 0;
}

void StandaloneHost::StreamErrorCallback(const std::string& message) {
  // Touches no host state, so it needs no lock on whatever thread the driver calls it.
  std::fprintf(stderr, "\nerrorCallback: %s\n\n", message.c_str());
}

}  // namespace plugkit
