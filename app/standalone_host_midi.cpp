// The standalone host's MIDI clients, ports and MIDI input.
#include "app/plugin_app.h"
#include "app/standalone_host.h"

namespace plugkit {
namespace {

constexpr const char* kNoPort = "off";

platform::MidiApi MidiApiOfDriver(std::uint32_t driverType) {
  return driverType == static_cast<std::uint32_t>(DriverKind::Jack) ? platform::MidiApi::Jack
                                                                    : platform::MidiApi::AlsaSequencer;
}

}  // namespace

bool StandaloneHost::CreateMidiClients() {
  if (InNoIoMode()) return true;
  // MIDI ports are the ALSA sequencer's, JACK's when the audio goes through
  // JACK.
  const platform::MidiApi api = MidiApiOfDriver(currentSettings.driverType);
  // Cleared before the output it points to is destroyed, and set again only once both new clients
  // exist, so a failed creation leaves it null instead of dangling.
  midiOutForAudio = nullptr;
  midiOut.reset();
  midiIn = services_.devices.CreateMidiInput(api, "RtMidi Input Client");
  if (!midiIn) return false;
  midiOut = services_.devices.CreateMidiOutput(api, "RtMidi Output Client");
  if (!midiOut) return false;
  midiOutForAudio = midiOut.get();
  midiIn->SetCallback(&StandaloneHost::MidiInputCallback, this);
  midiIn->IgnoreTypes(false, true, false);
  return true;
}

// Entry 0 is "off", so client port i sits at entry i + 1, the same numbering MidiPortIndexByName
// returns. The names are appended to whatever the lists already hold.
void StandaloneHost::ScanMidiPorts() {
  if (!midiIn || !midiOut) return;
  midiInputPortNames.push_back(kNoPort);
  for (unsigned i = 0; i < midiIn->PortCount(); ++i) midiInputPortNames.push_back(midiIn->PortName(i));
  midiOutputPortNames.push_back(kNoPort);
  for (unsigned i = 0; i < midiOut->PortCount(); ++i) midiOutputPortNames.push_back(midiOut->PortName(i));
}

// Returns 0 for "off" even without a client, the port number plus 1 for the first exact,
// case-sensitive match, and -1 otherwise. The second port (i = 1) gives 2, and SwitchMidiPort
// subtracts 1 again to open port 1.
int StandaloneHost::MidiPortIndexByName(int direction, const std::string& name) const {
  if (name == kNoPort) return 0;
  platform::MidiClient* client =
      direction == kMidiInput ? static_cast<platform::MidiClient*>(midiIn.get()) : midiOut.get();
  if (client == nullptr) return -1;
  const unsigned count = client->PortCount();
  for (unsigned i = 0; i < count; ++i) {
    if (client->PortName(i) == name) return static_cast<int>(i) + 1;
  }
  return -1;
}

bool StandaloneHost::SwitchMidiPort(int direction, const std::string& name) {
  platform::MidiClient* client =
      direction == kMidiInput ? static_cast<platform::MidiClient*>(midiIn.get()) : midiOut.get();
  if (client == nullptr) return false;
  int index = MidiPortIndexByName(direction, name);
  // A port that is gone is replaced by "off" in the settings and on disk; the switch then counts
  // as successful with the port closed.
  if (index < 0) {
    (direction == kMidiInput ? currentSettings.midiInputPort : currentSettings.midiOutputPort) = kNoPort;
    StoreSettingsFile();
    index = 0;
  }
  client->ClosePort();
  if (index > 0) {
    return client->OpenPort(static_cast<unsigned>(index - 1), direction == kMidiInput ? "RtMidi Input" : "RtMidi Output");
  }
  return true;
}

void StandaloneHost::MidiInputCallback(double, const std::uint8_t* bytes, std::size_t size, void* user) {
  StandaloneHost& host = *static_cast<StandaloneHost*>(user);
  // The size test also protects the read of bytes[0] below.
  if (size == 0 || host.exiting.load(std::memory_order_acquire)) return;
  PluginAPP& plugin = *host.plugin;
  // Short messages are padded with zeros: the two bytes C0 05 are queued as C0 05 00. Longer ones
  // go to the SysEx queue, and those above kMaxSysExBytes are dropped.
  if (size <= 3) {
    plugin.midiInQueue.Push(MidiMessage{0, bytes[0], size > 1 ? bytes[1] : std::uint8_t{0},
                                        size > 2 ? bytes[2] : std::uint8_t{0}});
  } else if (size <= kMaxSysExBytes) {
    plugin.sysexInQueue.Push(0, static_cast<std::int32_t>(size), bytes);
  }
}

}  // namespace plugkit
