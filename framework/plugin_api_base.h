#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/midi_records.h"
#include "framework/instance_context.h"
#include "framework/plugin_api.h"
#include "framework/plugin_base.h"
#include "core/plugin_config.h"
#include "core/spsc_ring.h"
#include "core/timer.h"

namespace plugkit {

// The last framework base before the API class of a deliverable. It takes
// the plug-in's configuration, keeps the rings that carry parameter values,
// MIDI and SysEx between the audio side and the view, drains them on the UI
// thread every 50 ms, identifies the host, and forwards the view's requests
// to host-facing operations that the API classes override.
//
// Each ring has one producer and one consumer thread: the rings "ToView" are
// filled on the audio thread and drained by ServiceTimer; the rings
// "FromView" are filled on the UI thread and drained by the wrappers' shared
// AudioStep. A full ring drops the new entry. No lock is taken.
//
// Host services belong to the object (IEditorDelegate::services), given by
// the deliverable in the InstanceContext. A wrapper whose host gives its run
// loop or log only later hands them over when they come:
//   CLAP, at init:        plugin.PointLogAt(&hostLogSink);   // over clap_host_log
//                         plugin.BindUiScheduler(&hostTimerScheduler);  // timer-support
//   VST3, view attached:  plugin.BindUiScheduler(&runLoopScheduler);    // IRunLoop
//   VST3, view removed:   plugin.BindUiScheduler(nullptr);  // before the run loop goes
// The service timer launched by the constructor ticks from the first bind on.
class PluginAPIBase : public PluginBase {
 public:
  static constexpr int kServiceTimerIntervalMs = 50;

  // UI thread (the thread the deliverable creates and destroys objects on).
  PluginAPIBase(const PluginConfig& config, PluginApi api, const InstanceContext& context);
  // Halts and deletes the timer first, so that no tick reaches a half-gone
  // object.
  ~PluginAPIBase() override;

  // UI thread: the scheduler the service timer ticks on from now on
  // (services.uiScheduler); nullptr stops the ticks until the next one. The
  // scheduler outlives its binding.
  void BindUiScheduler(platform::UiScheduler* scheduler);
  // UI thread: where the log goes from now on (services.logSink); nullptr
  // sends it nowhere. The sink outlives its use.
  void PointLogAt(platform::LogSink* sink);

  // UI thread, once the wrapper knows its host (VST3 initialize, the CLAP
  // object's creation, the standalone's start): stores the host's name,
  // code and version, then ApplyHostQuirks and OnHostKnown.
  void SetHost(const char* hostName, int hostVersionCode);
  // The 50 ms tick on the UI thread: every waiting parameter value, MIDI
  // message and SysEx message goes to the view (entries pushed meanwhile
  // included), then OnIdleTick.
  void ServiceTimer(Timer& timer);

  // The view's side, all on the UI thread: the page's messages arrive
  // there, and the host edit calls below must be made there.
  void ReportAllParamsToHost() override;
  void BeginEditFromView(int paramIdx) override;
  // Clamps the position into 0..1, stores it, tells the host, applies it
  // with origin UI, and stores it again so the view's value stands. A
  // position that is not finite, or an index that names no parameter,
  // changes nothing.
  void SetParamFromView(int paramIdx, double normalizedValue) override;
  void EndEditFromView(int paramIdx) override;
  // With resizeNativeWindow, whatever ResizeHostWindow answers; otherwise
  // true without doing anything.
  bool RequestEditorResize(int width, int height, bool resizeNativeWindow) override;
  void HandleMidiFromView(const MidiMessage& message) override;
  void HandleSysExFromView(const SysExMessage& message) override;
  void HandleMessageFromView(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  // UI thread only: the UI thread is the one producer of the rings
  // "FromView".
  void QueueMidiForProcessor(const MidiMessage& message) override;
  // Messages longer than a SysExCopy holds are not queued.
  void QueueSysExForProcessor(const SysExMessage& message) override;

  // The plug-in class's hooks below run on the UI thread, except
  // QueueParamForView: hosts call about, help, size, text and track
  // questions from their main thread, and SetHost and ServiceTimer run
  // there.
  //
  // Whether every parameter equals values[startPos + i] to within 1e-5, both
  // taken as floats.
  virtual bool StateMatches(const double* values, int startPos) const;
  virtual bool HandleAboutRequest();
  virtual bool HandleHelpRequest();
  virtual void OnHostKnown();
  // Appends 0 .. count - 1 when count is below the parameter count.
  virtual void CollectPriorityParams(int count, std::vector<int>& out) const;
  virtual bool AcceptsViewSize(int width, int height) const;
  // Empties out (which holds at least one byte) and returns false.
  virtual bool GetCustomText(int index, char* out);
  // The plug-in class's share of the tick.
  virtual void OnIdleTick();
  virtual void ReadTrackColour(int& red, int& green, int& blue);
  virtual void ReadTrackName(std::string& out);
  virtual int ReadTrackIndex();
  virtual void ReadTrackNamespace(std::string& out);
  virtual int ReadTrackNamespaceIndex();
  // Audio thread: queues a host's value of paramIdx for the view, as a
  // plain value (a normalized one is denormalized first). An index that
  // names no parameter is dropped.
  virtual void QueueParamForView(int paramIdx, double value, bool normalized);
  virtual void ApplyHostQuirks();
  virtual bool ResizeHostWindow(int width, int height);
  // UI thread: the wrappers hand edits to the host where the host accepts
  // them (VST3's component handler, CLAP's queue for the next flush).
  virtual void BeginHostEdit(int paramIdx);
  virtual void EndHostEdit(int paramIdx);
  virtual void ReportParamToHost(int paramIdx, double normalizedValue);

  // Set by LaunchServiceTimer; none before. UI thread.
  std::unique_ptr<Timer> timer;
  SpscRing<ParamChange> paramRingToView{513};
  SpscRing<MidiMessage> midiRingFromView{33};
  SpscRing<MidiMessage> midiRingToView{33};
  SpscRing<SysExCopy> sysexRingFromView{5};
  SpscRing<SysExCopy> sysexRingToView{5};

  // Kept from the configuration; nothing reads them.
  const PluginApi api;
  const bool stateChunkFlag;
  const char* const bundleIdent;
  const char* const groupIdent;

 protected:
  // UI thread: starts (or restarts) the 50 ms tick bound to ServiceTimer on
  // services.uiScheduler, or waiting for BindUiScheduler when there is
  // none yet; each API class's constructor calls it.
  void LaunchServiceTimer();
};

}  // namespace plugkit
