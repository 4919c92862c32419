#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/device_settings.h"
#include "core/host_services.h"
#include "framework/instance_context.h"
#include "platform/audio_midi_devices.h"
#include "platform/dialog_controls.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"
#include "platform/window_metrics.h"
#include "webview/web_view_host.h"

namespace plugkit {

class PluginAPP;

// What the standalone host works with; all outlive it.
struct StandaloneServices {
  platform::AudioMidiDevices& devices;
  platform::MessageBox& messageBox;
  const platform::WindowMetrics& metrics;
  // Given to the plug-in object; its user folders hold "settings.ini" too.
  HostServices plugin;
  WebViewHostFactory webViewHostFactory;
};

// Makes the plug-in object for a host, from the context that carries it.
using PluginCreator = std::function<std::unique_ptr<PluginAPP>(const InstanceContext& context)>;

inline constexpr int kMidiInput = 0;
inline constexpr int kMidiOutput = 1;

// The host the standalone program brings along: it creates the plug-in,
// keeps the device settings and "settings.ini", owns the audio driver and
// the MIDI clients, opens the chosen devices and drives the plug-in from
// the audio callback in sub-blocks of at most 64 frames, with a fade-in at
// every stream start and a fade-out before every stop.
//
// Threads: the UI thread does everything but the two callbacks. The audio
// callback runs on the driver's stream thread, the MIDI input callback on
// the MIDI input thread. The only traffic from the UI thread to a running
// stream is the stop handshake (streamEnding, fadeOutDone).
class StandaloneHost {
 public:
  static constexpr int kSubBlockFrames = 64;
  static constexpr std::size_t kMaxSysExBytes = 512;

  // A host with its plug-in, no devices, default settings. Plug-ins are
  // created under one process-wide lock, as every deliverable creates them.
  static std::unique_ptr<StandaloneHost> Build(const StandaloneServices& services, const PluginCreator& createPlugin);
  // Stops the stream after its fade-out, closes the MIDI ports, deletes the
  // clients, the driver and last the plug-in.
  ~StandaloneHost();
  StandaloneHost(const StandaloneHost&) = delete;
  StandaloneHost& operator=(const StandaloneHost&) = delete;

  // Host identification, settings file, driver, device and port scans, MIDI
  // ports, every parameter announced with origin Reset, audio active.
  // Always true; the stream is started by ApplyAudioSettings.
  bool Bootstrap();
  // No devices are opened: "--no-io" or a screenshot path.
  bool InNoIoMode() const { return noAudioIO || !screenshotPath.empty(); }

  // "settings.ini" (standalone_host_settings.cpp). LoadSettingsFile reads
  // the file when it exists and writes it back; always true.
  bool LoadSettingsFile();
  // Writes all thirteen keys, keeping the lines it does not know. A file
  // that cannot be written is reported once per run; the program goes on
  // with the values in memory.
  void StoreSettingsFile();

  // Audio (standalone_host_audio.cpp).
  // False only when the driver type names no driver.
  bool RecreateAudioDriver();
  void ScanAudioDevices();
  // The device's name without everything up to its first ':'; empty for an
  // unknown id or without a driver.
  std::string DisplayNameOfDevice(unsigned deviceId) const;
  std::optional<unsigned> FindDeviceByName(const std::string& displayName) const;
  // True when a stream runs afterwards, or in no-I/O mode. A device that is
  // gone gives way to the driver's default (and the settings are saved);
  // without a default "Please check the audio settings" is shown.
  bool ApplyAudioSettings();
  bool StartAudioStream(unsigned inputDeviceId, unsigned outputDeviceId, unsigned sampleRate, unsigned bufferFrames);
  // Waits (bounded) for the callback's fade-out, then aborts and closes.
  void StopAudioStream();
  // Audio thread.
  static int StreamAudioCallback(double* output, double* input, unsigned frames, void* user);
  // Any thread.
  static void StreamErrorCallback(const std::string& message);
  // UI thread, now and then: when a stream that was started has been
  // stopped by its driver (the audio server went away), reports it once.
  void CheckStreamAlive();

  // MIDI (standalone_host_midi.cpp).
  bool CreateMidiClients();
  void ScanMidiPorts();
  // 0 for "off", 1 + the index of the first port of that name, -1 for none.
  int MidiPortIndexByName(int direction, const std::string& name) const;
  bool SwitchMidiPort(int direction, const std::string& name);
  // MIDI input thread.
  static void MidiInputCallback(double timeStamp, const std::uint8_t* bytes, std::size_t size, void* user);

  // The preferences dialog's lists (standalone_host_dialog.cpp).
  void FillAudioControls(platform::DialogControls& dialog);
  void FillAudioDeviceLists(platform::DialogControls& dialog);
  void FillInputChannelLists(platform::DialogControls& dialog, const platform::AudioDeviceInfo& device);
  void FillOutputChannelLists(platform::DialogControls& dialog, const platform::AudioDeviceInfo& device);
  void FillSampleRateList(platform::DialogControls& dialog, const platform::AudioDeviceInfo& input,
                          const platform::AudioDeviceInfo& output);
  // False, and nothing filled, without both MIDI clients.
  bool FillMidiControls(platform::DialogControls& dialog);
  platform::AudioDeviceInfo DeviceInfoOf(unsigned deviceId) const;
  // Whether a stream is open and running now.
  bool StreamRunning() const;
  // The main window's DPI over 96; 1.0 without a main window or when the
  // system cannot tell.
  float WindowScale() const;

  std::unique_ptr<PluginAPP> plugin;
  std::unique_ptr<platform::AudioDriver> audio;
  std::unique_ptr<platform::MidiInput> midiIn;
  std::unique_ptr<platform::MidiOutput> midiOut;
  // The output client as the audio thread sees it: set once it exists,
  // cleared before it goes.
  std::atomic<platform::MidiOutput*> midiOutForAudio{nullptr};
  DeviceSettings currentSettings;
  DeviceSettings settingsAtDialogOpen;
  DeviceSettings activeSettings;
  double streamSampleRate = 44100.0;
  std::atomic<bool> firstCallbackDone{false};
  // Set once the driver's start has returned: callbacks before it may play
  // into nothing (JACK connects the ports after the stream runs), so they
  // give silence and the fade-in waits for a buffer that is heard.
  std::atomic<bool> streamStarted{false};
  unsigned streamBufferFrames = 512;
  std::atomic<bool> exiting{false};
  std::atomic<bool> streamEnding{false};
  std::atomic<bool> fadeOutDone{false};
  bool noAudioIO = false;
  std::optional<unsigned> defaultInputDevice;
  std::optional<unsigned> defaultOutputDevice;
  std::string settingsFilePath;
  std::string screenshotPath;
  std::vector<unsigned> inputDeviceIds;
  std::vector<unsigned> outputDeviceIds;
  std::vector<std::string> midiInputPortNames;
  std::vector<std::string> midiOutputPortNames;
  // Pointed into the device buffers for each sub-block; sized when a
  // stream opens, written by the audio thread only.
  std::vector<double*> inputPointers;
  std::vector<double*> outputPointers;
  std::atomic<std::int32_t> openedInputChannels{0};
  // The program's main window once it exists; the owner of message boxes
  // and the window the editor resizes.
  platform::MainWindow* mainWindow = nullptr;

 private:
  explicit StandaloneHost(const StandaloneServices& services);
  platform::NativeWindow MessageOwner() const;

  const StandaloneServices services_;
  bool settingsFailureReported_ = false;
  // The buffer size the driver chose for the running stream.
  unsigned grantedBufferFrames_ = 512;
  // A stream was started and has not been stopped by this host since.
  bool streamExpected_ = false;
};

}  // namespace plugkit
