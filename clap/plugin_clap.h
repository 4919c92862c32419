#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "clap/clap_host_log_sink.h"
#include "clap/clap_plugin_base.h"
#include "clap/host_edit_event.h"
#include "core/midi_records.h"
#include "core/plugin_config.h"
#include "core/spsc_ring.h"
#include "core/timed_event_queue.h"
#include "framework/audio_step.h"
#include "framework/host_audio_block.h"
#include "framework/host_events.h"
#include "framework/instance_context.h"
#include "framework/plugin_api_base.h"
#include "framework/plugin_processor.h"
#include "platform/host_loops/clap_host_scheduler.h"
#include "platform/native_window.h"

namespace plugkit {

// The CLAP wrapper base of a plug-in class: it turns the host's calls into
// framework calls, and the framework's requests (latency and tail changes,
// editor resizes, page edits) into host calls.
//
// Threads: the host's main thread is the UI thread (life cycle, state,
// parameter information, ports, editor, tasks); process and reset run on
// the audio thread; parameter flush runs on the audio thread while active
// and on the main thread otherwise.
//
// Latency: CLAP lets the host hear of a latency change only from inside
// activate, on the main thread. A change while active asks the host for a
// restart; the host's next activate adopts the new latency and calls the
// host's latency changed once. A change while inactive is reported by the
// next activate. latency get answers the latency adopted by the last
// activate.
class PluginCLAP : public PluginAPIBase, public PluginProcessor, public ClapPluginBase {
 public:
  static constexpr int kHostEditSlots = 513;
  static constexpr int kOutputQueueEntries = 512;

  // Main thread, in the host's create_plugin and destroy.
  PluginCLAP(const PluginConfig& config, const InstanceContext& context);
  ~PluginCLAP() override;

  // The UI scheduler over this instance's host run loop, which the creator
  // keeps beside the object: init starts it, and the plug-in's timer-support
  // and posix-fd-support extensions hand the host's ticks and descriptors to
  // it. Main thread, before init.
  void UseHostScheduler(platform::ClapHostScheduler* scheduler) { hostScheduler_ = scheduler; }

  // Processor slots. The two changes: main thread, since the latency's
  // restart request is a posted task and the tail is read there.
  void ChangeLatency(int frames) override;
  void ChangeTailLength(int frames) override;
  // Audio thread, from the render.
  bool EmitMidi(const MidiMessage& message) override;
  bool EmitSysEx(const SysExMessage& message) override;

  // API slots: page edits towards the host, editor resizes. Main thread:
  // the edits' queue has the main thread as its one producer.
  void BeginHostEdit(int paramIdx) override;
  void ReportParamToHost(int paramIdx, double normalizedValue) override;
  void EndHostEdit(int paramIdx) override;
  bool ResizeHostWindow(int width, int height) override;

  // This and the two writers: the thread that processes or flushes (audio
  // while active, main otherwise), the queues' one consumer.
  //
  // Applies the host's events in list order through the shared audio
  // step's event applier: notes and MIDI, SysEx, parameter values (ids that
  // name none, and values that are not finite, change nothing). Other types
  // and spaces, and records too short for their type, are skipped. Null does
  // nothing.
  void ReadInputEvents(const clap_input_events* events);
  // Moves every waiting page edit to the host.
  void WriteParamEvents(const clap_output_events& events);
  // The page edits, then the MIDI and SysEx due within nFrames (SysEx first
  // at equal offsets); later ones wait for their block. Null writes nothing
  // and keeps everything waiting.
  void WriteOutputEvents(const clap_output_events* events, int nFrames);

  // The port layouts, main thread as CLAP's port queries are. Channel
  // count of bus busIdx of direction in layout layoutIdx; 0 for a bus or
  // layout that does not exist.
  int ChannelsOnBus(BusDirection direction, int busIdx, int layoutIdx) const;
  // The layout's channel counts in the form of a channel-I/O entry: "0-2",
  // "2-2.2".
  std::string ConfigName(int layoutIdx) const;
  bool IoConfigMatches(int layoutIdx, int channelCount) const;
  // Selects the matching layout with the fewest input buses, then the
  // fewest output buses (the first of equals); false when none matches.
  bool SelectIoConfig(int channelCount);

  // The host version text read as "%d.%d.%d" into major << 16 | minor << 8
  // | patch; parts that do not parse count 0, no text gives 0. Any thread.
  static int HostVersionCode(const char* versionText);

  SpscRing<HostEditEvent> hostEditQueue{kHostEditSlots};
  TimedEventQueue<SysExCopy> sysexToHost{kOutputQueueEntries};
  TimedEventQueue<MidiMessage> midiToHost{kOutputQueueEntries};
  std::int32_t ioConfigIdx = 0;
  std::atomic<bool> hostHasTail{false};
  std::atomic<bool> tailChanged{false};
  std::atomic<bool> latencyPending{false};
  platform::NativeWindow parentWindow = 0;
  bool editorOpen = false;

 protected:
  bool Init() override;
  clap_process_status Process(const clap_process& process) override;
  bool Activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) override;
  void Deactivate() override;
  void Reset() override;

  bool OffersLatency() const override;
  bool OffersTail() const override;
  bool OffersRender() const override;
  bool OffersState() const override;
  bool OffersParams() const override;
  bool OffersAudioPorts() const override;
  bool OffersAudioPortsConfig() const override;
  bool OffersNotePorts() const override;
  bool OffersGui() const override;
  bool OffersTimerSupport() const override;
  bool OffersPosixFdSupport() const override;
  void TimerSupportOnTimer(clap_id timerId) override;
  void PosixFdSupportOnFd(int fd, clap_posix_fd_flags_t flags) override;

  std::uint32_t LatencyGet() override;
  std::uint32_t TailGet() override;
  bool RenderSet(clap_plugin_render_mode mode) override;

  void ParamsFlush(const clap_input_events* in, const clap_output_events& out) override;
  bool StateSave(const clap_ostream& stream) override;
  bool StateLoad(const clap_istream& stream) override;
  std::uint32_t ParamsCount() override;
  bool ParamsGetInfo(std::uint32_t index, clap_param_info& info) override;
  bool ParamsGetValue(clap_id id, double& value) override;
  bool ParamsValueToText(clap_id id, double value, char* display, std::uint32_t size) override;
  bool ParamsTextToValue(clap_id id, const char* display, double& value) override;

  std::uint32_t AudioPortsCount(bool isInput) override;
  bool AudioPortsGet(std::uint32_t index, bool isInput, clap_audio_port_info& info) override;
  std::uint32_t AudioPortsConfigCount() override;
  bool AudioPortsConfigGet(std::uint32_t index, clap_audio_ports_config& config) override;
  bool AudioPortsConfigSelect(clap_id id) override;
  std::uint32_t NotePortsCount(bool isInput) override;
  bool NotePortsGet(std::uint32_t index, bool isInput, clap_note_port_info& info) override;

  // The editor: the "x11" window API, embedded only.
  bool GuiIsApiSupported(const char* api, bool isFloating) override;
  bool GuiCreate(const char* api, bool isFloating) override;
  void GuiDestroy() override;
  bool GuiSetScale(double scale) override;
  bool GuiGetSize(std::uint32_t& width, std::uint32_t& height) override;
  bool GuiCanResize() override;
  bool GuiAdjustSize(std::uint32_t& width, std::uint32_t& height) override;
  bool GuiSetSize(std::uint32_t width, std::uint32_t height) override;
  bool GuiSetParent(const clap_window& window) override;
  bool GuiShow() override;
  bool GuiHide() override;

 private:
  // Posts the host's parameter flush request unless the host is processing,
  // in which case the next process delivers the edits.
  void RequestParamFlush();
  void HandOver(const clap_input_events* events, HostEvents& applier);
  void ReadTransport(const clap_event_transport& host);
  const std::vector<BusSpec>& Buses(BusDirection direction, int layoutIdx) const;

  AudioStep audioStep_{*this, *this, kClapAudioStep};
  // The host's ports of one block, sized for the most ports any layout has.
  std::vector<HostBus> inputBuses_;
  std::vector<HostBus> outputBuses_;
  ClapHostLogSink hostLog_{hostProxy};
  platform::ClapHostScheduler* hostScheduler_ = nullptr;
  // The latency the last activate told the host of.
  std::atomic<std::int32_t> reportedLatency_{0};
};

}  // namespace plugkit
