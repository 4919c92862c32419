/*
 * Joins the plug-in to the standalone host. Device audio enters through ProcessDeviceBlock, which
 * wraps the raw channel arrays as buses and lets the audio step drain the MIDI and SysEx queues
 * before it renders. Output messages go the other way, through the host's MIDI client, and are
 * refused while there is none. Window resizing also goes through the host, so most methods allow
 * for a null host.
 */
#include "app/plugin_app.h"

#include <algorithm>

#include "app/standalone_host.h"

namespace plugkit {
namespace {

// Gives the plug-in a block size to work with from construction on, before a device stream has set
// one.
constexpr int kBlockFramesBeforeAStream = 512;

}  // namespace

PluginAPP::PluginAPP(const PluginConfig& config, const InstanceContext& context)
    : PluginAPIBase(config, PluginApi::Standalone, context), PluginProcessor(config), host(context.standaloneHost) {
  log.Trace("plugkit::PluginAPP::PluginAPP", __LINE__, "%s%s", "", "");
  // All slots are marked connected at once; how many inputs the device really feeds is decided per
  // block in ProcessDeviceBlock.
  for (ChannelSlot& slot : inputChannels) slot.isConnected = true;
  for (ChannelSlot& slot : outputChannels) slot.isConnected = true;
  AdoptBlockSize(kBlockFramesBeforeAStream);
  LaunchServiceTimer();
}

PluginAPP::~PluginAPP() = default;

void PluginAPP::ProcessDeviceBlock(double** inputs, double** outputs, int nFrames) {
  // Device channels the plug-in has no slot for stay unread; slots the
  // device does not feed read their zeroed work buffers.
  const int deviceInputs = host != nullptr ? host->openedInputChannels.load(std::memory_order_relaxed) : 0;
  // With two input slots and a device opened with one channel, one channel is passed; without a
  // host, none.
  const HostBus in{std::min(InputSlotCount(), deviceInputs), nullptr, inputs, 0};
  const HostBus out{OutputSlotCount(), nullptr, outputs, 0};
  // A null array gives a bus count of 0, so the bus that holds the null pointer is not offered.
  const HostAudioBlock block{nFrames,        SampleSize::Float64, &in, inputs != nullptr ? 1 : 0,
                             &out,           outputs != nullptr ? 1 : 0};
  audioStep.Process(block, [this](HostEvents& events) {
    MidiMessage message;
    while (midiInQueue.Pop(message)) events.Midi(message);
    // The event points into the member copy, which the next Pop overwrites, so its data holds only
    // until then. Using a member also keeps the large copy out of the callback's stack.
    while (sysexInQueue.Pop(sysexFromDevice_)) {
      events.SysEx(SysExMessage{sysexFromDevice_.sampleOffset, sysexFromDevice_.size, sysexFromDevice_.data});
    }
  });
}

// The client pointer is atomic and is looked up for each message, so a port change takes effect
// without telling this class.
bool PluginAPP::MayEmit() const { return sendsMidi && host != nullptr && host->midiOutForAudio.load() != nullptr; }

bool PluginAPP::EmitMidi(const MidiMessage& message) {
  if (!MayEmit()) return false;
  const std::uint8_t bytes[3] = {message.status, message.data1, message.data2};
  host->midiOutForAudio.load()->SendMessage(bytes, sizeof bytes);
  return true;
}

bool PluginAPP::EmitSysEx(const SysExMessage& message) {
  if (!MayEmit() || message.size <= 0 || message.data == nullptr) return false;
  host->midiOutForAudio.load()->SendMessage(message.data, static_cast<std::size_t>(message.size));
  return true;
}

void PluginAPP::HandleSysExFromView(const SysExMessage& message) { EmitSysEx(message); }

void PluginAPP::HandlePageLoaded() {
  ++pageLoads;
  PluginAPIBase::HandlePageLoaded();
}

bool PluginAPP::ResizeHostWindow(int width, int height) {
  // Returning early for an unchanged size avoids a needless resize of the window.
  if (width == viewWidth && height == viewHeight) return false;
  if (host != nullptr && host->mainWindow != nullptr) {
    platform::MainWindow& window = *host->mainWindow;
    const platform::WindowRect outer = window.OuterRect();
    const platform::WindowRect client = window.ClientRect();
    // Only the client area scales; the menu bar and frame keep their size.
    const float scale = host->WindowScale();
    // The frame's share is outer minus client. For 800 x 600 at scale 1.5, with 20 and 50 pixels
    // of frame, the window becomes 1220 x 950.
    window.Resize(static_cast<int>(static_cast<float>(width) * scale) + (outer.width - client.width),
                  static_cast<int>(static_cast<float>(height) * scale) + (outer.height - client.height));
  }
  // The unscaled size is kept, also when there is no window to resize, and the next call compares
  // against it.
  viewWidth = width;
  viewHeight = height;
  return true;
}

}  // namespace plugkit
