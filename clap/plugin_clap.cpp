/*
 * Carries host calls into framework state and framework changes back out as host requests. Init
 * picks a port layout, and each activate then sets block size and sample rate, announces the
 * parameters and resets the audio state. Latency travels in two steps: a change only raises
 * latencyPending, and the next activate publishes the value that latency queries answer. Requests
 * to the host that must come from its main thread go through mainThreadTasks, whose queue destroy
 * also drains, so those tasks check for destruction first.
 */
#include "clap/plugin_clap.h"

#include <algorithm>
#include <climits>
#include <cstdio>


namespace plugkit {

PluginCLAP::PluginCLAP(const PluginConfig& config, const InstanceContext& context)
    : PluginAPIBase(config, PluginApi::Clap, context),
      PluginProcessor(config),
      ClapPluginBase(context.clapDescriptor, context.clapHost),
      inputBuses_(static_cast<std::size_t>(MostBuses(BusDirection::Input))),
      outputBuses_(static_cast<std::size_t>(MostBuses(BusDirection::Output))) {
  log.Trace("plugkit::PluginCLAP::PluginCLAP", __LINE__, "");
  // Name and version come from the host record itself, so they can be read here, before init looks
  // up the extensions.
  SetHost(hostProxy.Name(), HostVersionCode(hostProxy.Version()));
  LaunchServiceTimer();
}

PluginCLAP::~PluginCLAP() = default;

// "1.2.10" gives 65536 + 512 + 10 = 66058. Parsing stops at the first mismatch and leaves the
// remaining parts 0, so "1.2" gives 66048.
int PluginCLAP::HostVersionCode(const char* versionText) {
  if (versionText == nullptr || versionText[0] == '\0') return 0;
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::sscanf(versionText, "%d.%d.%d", &major, &minor, &patch);
  return major * 65536 + minor * 256 + patch;
}

bool PluginCLAP::Init() {
  PointLogAt(&hostLog_);
  if (hostScheduler_ != nullptr) hostScheduler_->Start();
  ioConfigIdx = 0;
  const clap_host_track_info* trackInfo = hostProxy.TrackInfo();
  clap_track_info info{};
  if (trackInfo != nullptr && trackInfo->get(hostProxy.Host(), &info) &&
      (info.flags & CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL) != 0 && info.audio_channel_count > 0) {
    const int channels = info.audio_channel_count;
    // A 6-channel track without a matching layout falls back to 2 channels; when 2 itself has
    // failed it is not tried again.
    if (!SelectIoConfig(channels) && channels != 2) SelectIoConfig(2);
  } else {
    SelectIoConfig(2);
  }
  return true;
}

bool PluginCLAP::Activate(double rate, std::uint32_t, std::uint32_t maxFrames) {
  AdoptBlockSize(static_cast<int>(maxFrames));
  sampleRate = rate;
  SetAudioActive(true);
  AnnounceAllParams(ChangeOrigin::Reset);
  ResetAudioState();
  hostHasTail.store(hostProxy.Tail() != nullptr, std::memory_order_release);
  reportedLatency_.store(latencyFrames, std::memory_order_release);
  // The new latency is stored before this call because the host may query it from inside changed.
  // The exchange clears the flag, so several changes before one activate yield a single notice.
  if (latencyPending.exchange(false)) {
    if (const clap_host_latency* latency = hostProxy.Latency()) latency->changed(hostProxy.Host());
  }
  return true;
}

void PluginCLAP::Deactivate() { SetAudioActive(false); }

void PluginCLAP::Reset() { ResetAudioState(); }

void PluginCLAP::ChangeLatency(int frames) {
  PluginProcessor::ChangeLatency(frames);
  // Absent: nothing to tell; incomplete: Latency() logs it.
  if (hostProxy.Latency() == nullptr) return;
  // Raised before the activity check, so a change made while inactive still reaches the next
  // activate.
  latencyPending.store(true);
  if (!IsActive()) return;
  mainThreadTasks.Post([this] {
    if (!IsBeingDestroyed()) hostProxy.RequestRestart();
  });
}

void PluginCLAP::ChangeTailLength(int frames) {
  PluginProcessor::ChangeTailLength(frames);
  if (hostProxy.Tail() != nullptr) tailChanged.store(true, std::memory_order_release);
}

bool PluginCLAP::OffersLatency() const { return true; }
bool PluginCLAP::OffersTail() const { return true; }
bool PluginCLAP::OffersRender() const { return true; }
bool PluginCLAP::OffersState() const { return true; }
bool PluginCLAP::OffersParams() const { return true; }

bool PluginCLAP::OffersAudioPorts() const {
  return MostBuses(BusDirection::Input) != 0 || MostBuses(BusDirection::Output) != 0;
}

bool PluginCLAP::OffersAudioPortsConfig() const { return !ioLayouts.empty(); }

bool PluginCLAP::OffersNotePorts() const { return receivesMidi || sendsMidi; }

bool PluginCLAP::OffersTimerSupport() const { return hostScheduler_ != nullptr; }

bool PluginCLAP::OffersPosixFdSupport() const { return hostScheduler_ != nullptr; }

void PluginCLAP::TimerSupportOnTimer(clap_id timerId) {
  if (hostScheduler_ != nullptr) hostScheduler_->OnTimer(timerId);
}

void PluginCLAP::PosixFdSupportOnFd(int fd, clap_posix_fd_flags_t flags) {
  if (hostScheduler_ != nullptr) hostScheduler_->OnFd(fd, flags);
}

std::uint32_t PluginCLAP::LatencyGet() {
  return static_cast<std::uint32_t>(std::max(reportedLatency_.load(std::memory_order_acquire), 0));
}

std::uint32_t PluginCLAP::TailGet() {
  // INT32_MAX stands for an endless tail and maps to CLAP's UINT32_MAX; negative lengths answer 0.
  if (tailLength == INT32_MAX) return UINT32_MAX;
  return static_cast<std::uint32_t>(std::max(tailLength, 0));
}

bool PluginCLAP::RenderSet(clap_plugin_render_mode mode) {
  isOffline = mode == CLAP_RENDER_OFFLINE;
  return true;
}

void PluginCLAP::RequestParamFlush() {
  // Tests processing rather than active: an active but stopped plug-in gets no process call to
  // carry its edits, so it still needs the flush.
  if (IsProcessing()) return;
  mainThreadTasks.Post([this] {
    if (IsBeingDestroyed()) return;
    if (const clap_host_params* params = hostProxy.Params()) params->request_flush(hostProxy.Host());
  });
}

}  // namespace plugkit
