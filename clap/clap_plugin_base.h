#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "clap/ext/audio-ports.h"
#include "clap/ext/gui.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/missing_ext/audio_ports_config.h"
#include "platform/host_loops/clap_posix_fd_support.h"
#include "clap/missing_ext/render.h"
#include "clap/plugin.h"
#include "clap/stream.h"
#include "clap/clap_host_proxy.h"
#include "clap/main_thread_tasks.h"

namespace plugkit {

// The CLAP side of a plug-in object: the clap_plugin record the host holds
// (its functions forward to the virtual functions below), the host proxy,
// the main-thread task queue, the life-cycle flags, and the plug-in
// extensions offered while their switch holds.
//
// Life cycle as CLAP orders it: init once, then activate <-> deactivate,
// and start_processing <-> stop_processing while active. A call out of that
// order (or with arguments activate cannot honour, or a process of more
// frames than activate allowed) is logged as host misbehaviour and answered
// with the call's failure value without reaching the virtual function.
// Every function is a no-throw boundary: an exception becomes the failure
// value. destroy marks the object as being destroyed, destroys a created
// editor, stops processing and deactivates where needed, runs the queued
// tasks and deletes the object.
//
// Threads are CLAP's: the host's main thread makes and destroys the object
// and makes every call below but those marked otherwise; the audio thread
// makes the processing calls.
class ClapPluginBase {
 public:
  ClapPluginBase(const clap_plugin_descriptor* descriptor, const clap_host* host);
  virtual ~ClapPluginBase();
  ClapPluginBase(const ClapPluginBase&) = delete;
  ClapPluginBase& operator=(const ClapPluginBase&) = delete;

  // Any thread, like the flags below but the editor's: the record is fixed
  // and the life-cycle flags are atomic. The record the host holds; its
  // plugin_data points back at this object.
  const clap_plugin* ClapPlugin() const { return &plugin_; }
  // The object behind a record of this kind; null for a null record.
  static ClapPluginBase* From(const clap_plugin* plugin);

  bool IsInitialized() const { return initialized_.load(std::memory_order_acquire); }
  bool IsActive() const { return active_.load(std::memory_order_acquire); }
  bool IsProcessing() const { return processing_.load(std::memory_order_acquire); }
  bool IsBeingDestroyed() const { return beingDestroyed_.load(std::memory_order_acquire); }
  // Main thread: the editor's flag is not atomic, since only the main
  // thread creates and destroys editors.
  bool IsGuiCreated() const { return guiCreated_; }
  // Main thread, by the creator, before the host can destroy the object.
  // How destroy frees the object: by default it deletes itself; a creator
  // that keeps services beside the object frees the whole of it instead.
  void DisposeWith(std::function<void()> disposer) { disposer_ = std::move(disposer); }
  int QueuedTaskCount() const { return mainThreadTasks.QueuedCount(); }

 protected:
  // Life cycle, each called only in its allowed state. Init runs after the
  // host's extensions have been looked up. Init, Activate and Deactivate:
  // main thread.
  virtual bool Init();
  virtual bool Activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
  virtual void Deactivate();
  // Audio thread, while active: they must not allocate or lock.
  virtual bool StartProcessing();
  virtual void StopProcessing();
  virtual void Reset();
  virtual clap_process_status Process(const clap_process& process);
  // Runs the queued main-thread tasks.
  virtual void OnMainThread();
  // Any thread, as CLAP lets hosts ask for extensions anywhere: asked first
  // by get_extension; null leaves the id to the switches below.
  virtual const void* ExtensionHook(const char* id);

  // Extension switches, evaluated at each query, on the query's thread; all
  // off by default.
  virtual bool OffersLatency() const;
  virtual bool OffersTail() const;
  virtual bool OffersRender() const;
  virtual bool OffersState() const;
  virtual bool OffersParams() const;
  virtual bool OffersAudioPorts() const;
  virtual bool OffersAudioPortsConfig() const;
  virtual bool OffersNotePorts() const;
  virtual bool OffersGui() const;
  virtual bool OffersTimerSupport() const;
  virtual bool OffersPosixFdSupport() const;

  // Extension functions; the pointers the host passes are checked for null
  // before these run.
  // Main thread while active.
  virtual std::uint32_t LatencyGet();
  // Main or audio thread.
  virtual std::uint32_t TailGet();
  virtual bool RenderHasHardRealtimeRequirement();
  // Only modes 0 and 1 arrive; others are refused before.
  virtual bool RenderSet(clap_plugin_render_mode mode);
  virtual bool StateSave(const clap_ostream& stream);
  virtual bool StateLoad(const clap_istream& stream);
  virtual std::uint32_t ParamsCount();
  virtual bool ParamsGetInfo(std::uint32_t index, clap_param_info& info);
  virtual bool ParamsGetValue(clap_id id, double& value);
  virtual bool ParamsValueToText(clap_id id, double value, char* display, std::uint32_t size);
  virtual bool ParamsTextToValue(clap_id id, const char* display, double& value);
  // Audio thread while active, main thread otherwise. in may be null; out
  // is never null.
  virtual void ParamsFlush(const clap_input_events* in, const clap_output_events& out);
  virtual std::uint32_t AudioPortsCount(bool isInput);
  virtual bool AudioPortsGet(std::uint32_t index, bool isInput, clap_audio_port_info& info);
  virtual std::uint32_t AudioPortsConfigCount();
  virtual bool AudioPortsConfigGet(std::uint32_t index, clap_audio_ports_config& config);
  virtual bool AudioPortsConfigSelect(clap_id id);
  virtual std::uint32_t NotePortsCount(bool isInput);
  virtual bool NotePortsGet(std::uint32_t index, bool isInput, clap_note_port_info& info);
  virtual bool GuiIsApiSupported(const char* api, bool isFloating);
  virtual bool GuiGetPreferredApi(const char*& api, bool& isFloating);
  virtual bool GuiCreate(const char* api, bool isFloating);
  virtual void GuiDestroy();
  virtual bool GuiSetScale(double scale);
  virtual bool GuiGetSize(std::uint32_t& width, std::uint32_t& height);
  virtual bool GuiCanResize();
  virtual bool GuiGetResizeHints(clap_gui_resize_hints& hints);
  virtual bool GuiAdjustSize(std::uint32_t& width, std::uint32_t& height);
  virtual bool GuiSetSize(std::uint32_t width, std::uint32_t height);
  virtual bool GuiSetParent(const clap_window& window);
  virtual bool GuiSetTransient(const clap_window& window);
  virtual void GuiSuggestTitle(const char* title);
  virtual bool GuiShow();
  virtual bool GuiHide();
  virtual void TimerSupportOnTimer(clap_id timerId);
  virtual void PosixFdSupportOnFd(int fd, clap_posix_fd_flags_t flags);

  ClapHostProxy hostProxy;
  MainThreadTasks mainThreadTasks;

 private:
  friend struct ClapPluginCalls;
  friend struct ClapExtensionCalls;

  clap_plugin plugin_;
  std::atomic<bool> initialized_{false};
  std::atomic<bool> active_{false};
  std::atomic<bool> processing_{false};
  std::atomic<bool> beingDestroyed_{false};
  // The largest block activate allowed; process is refused beyond it.
  std::atomic<std::uint32_t> maxFrames_{0};
  // Main thread only.
  bool guiCreated_ = false;
  std::function<void()> disposer_;
};

}  // namespace plugkit
