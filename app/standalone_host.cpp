// The standalone host's construction, start-up and teardown.
#include "app/standalone_host.h"

#include <mutex>

#include "app/plugin_app.h"
#include "webview/web_view2_host.h"

namespace plugkit {
namespace {

constexpr const char* kHostName = "standalone";

// A function-local static is built on first use, by one thread only, so the lock exists however
// early a plug-in is created.
std::mutex& PluginCreationLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

StandaloneHost::StandaloneHost(const StandaloneServices& services) : services_(services) {}

std::unique_ptr<StandaloneHost> StandaloneHost::Build(const StandaloneServices& services,
                                                      const PluginCreator& createPlugin) {
  // The host exists before its plug-in because the context carries its address; host->plugin is
  // still null while createPlugin runs.
  std::unique_ptr<StandaloneHost> host(new StandaloneHost(services));
  InstanceContext context;
  context.standaloneHost = host.get();
  context.services = services.plugin;
  context.webViewHostFactory = services.webViewHostFactory;
  {
    const std::lock_guard<std::mutex> creating(PluginCreationLock());
    host->plugin = createPlugin(context);
  }
  return host;
}

StandaloneHost::~StandaloneHost() {
  exiting = true;
  // The stream stops first and the MIDI input callback is cancelled before anything is freed,
  // because the audio callback uses the plug-in and the pointer lists until then.
  StopAudioStream();
  if (midiIn) midiIn->CancelCallback();
  if (midiOut) midiOut->ClosePort();
  inputDeviceIds.clear();
  outputDeviceIds.clear();
  midiInputPortNames.clear();
  midiOutputPortNames.clear();
  midiOutForAudio = nullptr;
  midiOut.reset();
  midiIn.reset();
  audio.reset();
  plugin.reset();
}

bool StandaloneHost::Bootstrap() {
  plugin->SetHost(kHostName, plugin->versionCode);
  // The settings come first because the driver type is read from them; the scan then needs the
  // driver, and the port switches need both the clients and the scanned names.
  LoadSettingsFile();
  RecreateAudioDriver();
  ScanAudioDevices();
  CreateMidiClients();
  ScanMidiPorts();
  // Copies: a port that is not found rewrites the setting.
  const std::string inputPort = currentSettings.midiInputPort;
  const std::string outputPort = currentSettings.midiOutputPort;
  SwitchMidiPort(kMidiInput, inputPort);
  SwitchMidiPort(kMidiOutput, outputPort);
  plugin->AnnounceAllParams(ChangeOrigin::Reset);
  plugin->SetAudioActive(true);
  return true;
}

platform::NativeWindow StandaloneHost::MessageOwner() const { return mainWindow != nullptr ? mainWindow->Id() : 0; }

float StandaloneHost::WindowScale() const {
  return mainWindow != nullptr ? WindowDpiScale(services_.metrics, mainWindow->Id()) : 1.0f;
}

}  // namespace plugkit
