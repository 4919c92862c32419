/*
 * Connects the C function table a host calls to the virtual functions of a plug-in object. Each
 * entry recovers the object from plugin_data, checks the life-cycle flags and arguments, then
 * calls the virtual function of the same purpose inside a catch-all. The flags are atomics shared
 * between the host's threads; they are raised after a start step has succeeded and lowered before
 * the matching stop step begins. The virtual functions have neutral defaults here, so a subclass
 * overrides just what it supports.
 */
#include "clap/clap_plugin_base.h"

#include <climits>
#include <cmath>

#include "clap/clap_extension_calls.h"

namespace plugkit {

// The clap_plugin record's functions: the life-cycle checks, then the
// virtual function, inside a no-throw boundary.
struct ClapPluginCalls {
  // Result is deduced from failure alone and the body's answer converts to it, so the type of the
  // failure argument sets the return type. A null record or null plugin_data gives the same answer
  // as an exception.
  template <typename Result, typename Body>
  static Result Guarded(const clap_plugin* plugin, Result failure, Body body) {
    ClapPluginBase* self = ClapPluginBase::From(plugin);
    if (self == nullptr) return failure;
    try {
      return body(*self);
    } catch (...) {
      return failure;
    }
  }

  template <typename Body>
  static void GuardedVoid(const clap_plugin* plugin, Body body) {
    // The zeros are placeholders: Guarded needs a value to return, and a void call has none.
    Guarded(plugin, 0, [&](ClapPluginBase& self) {
      body(self);
      return 0;
    });
  }

  // Always answers false, so a bool entry can log and fail in one return statement; entries of
  // other types ignore the result.
  static bool Refuse(const ClapPluginBase& self, const char* message) {
    self.hostProxy.LogHostMisbehaving(message);
    return false;
  }

  static bool Init(const clap_plugin* plugin) {
    return Guarded(plugin, false, [](ClapPluginBase& self) {
      if (self.IsInitialized()) return Refuse(self, "host called clap_plugin.init twice");
      // Comes before the virtual Init so that an override can already use the host's extensions
      // and log.
      self.hostProxy.QueryExtensions();
      if (!self.Init()) return false;
      // Set only on success. After a failed Init the flag stays false, so activate is still
      // refused and another init call is let through.
      self.initialized_.store(true, std::memory_order_release);
      return true;
    });
  }

  // Undoes the states in reverse order of how they are entered: editor, processing, activation.
  // The queued tasks run next, while the whole object still exists, and freeing comes last.
  static void Destroy(const clap_plugin* plugin) {
    GuardedVoid(plugin, [](ClapPluginBase& self) {
      self.beingDestroyed_.store(true, std::memory_order_release);
      // This inner try keeps an exception from leaving the body before the object is freed. A
      // throwing step ends the remaining teardown steps, but control still reaches the disposal
      // below.
      try {
        if (self.guiCreated_) {
          // Cleared before the call, so code running inside GuiDestroy already sees the editor as
          // gone.
          self.guiCreated_ = false;
          self.GuiDestroy();
        }
        if (self.IsProcessing()) {
          self.processing_.store(false, std::memory_order_release);
          self.StopProcessing();
        }
        if (self.IsActive()) {
          self.active_.store(false, std::memory_order_release);
          self.Deactivate();
        }
        self.mainThreadTasks.RunQueued();
      } catch (...) {
      }
      if (self.disposer_) {
        // Taken out first: disposing frees the object that holds it.
        const std::function<void()> dispose = std::move(self.disposer_);
        dispose();
      } else {
        // Without a disposer the object must have been created with new; the virtual destructor
        // makes deleting through the base reach the subclass.
        delete &self;
      }
    });
  }

  static bool Activate(const clap_plugin* plugin, double sampleRate, std::uint32_t minFrames,
                       std::uint32_t maxFrames) {
    return Guarded(plugin, false, [&](ClapPluginBase& self) {
      if (!self.IsInitialized()) return Refuse(self, "host called clap_plugin.activate before init");
      if (self.IsActive()) return Refuse(self, "host called clap_plugin.activate while active");
      // isfinite is needed for NaN, which would pass the comparison with zero. A minimum of 0 is
      // accepted, so 0 and 512 pass while 64 and 32 fail because the minimum exceeds the maximum.
      // The INT_MAX bound lets later code hold a frame count in an int.
      if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames < 1 || minFrames > maxFrames ||
          maxFrames > static_cast<std::uint32_t>(INT_MAX)) {
        return Refuse(self, "host called clap_plugin.activate with an unusable sample rate or frame count");
      }
      if (!self.Activate(sampleRate, minFrames, maxFrames)) return false;
      // Stored before active_, so a thread that sees the object active also sees the frame limit
      // belonging to this activation.
      self.maxFrames_.store(maxFrames, std::memory_order_release);
      self.active_.store(true, std::memory_order_release);
      return true;
    });
  }

  static void Deactivate(const clap_plugin* plugin) {
    GuardedVoid(plugin, [](ClapPluginBase& self) {
      if (!self.IsActive()) {
        Refuse(self, "host called clap_plugin.deactivate while not active");
        return;
      }
      // A refusal here changes no state. It keeps the rule that processing implies active, which
      // lets Process test the processing flag alone.
      if (self.IsProcessing()) {
        Refuse(self, "host called clap_plugin.deactivate while processing");
        return;
      }
      // Lowered before the virtual call, the mirror of Activate, so active_ is never true while
      // Deactivate is tearing things down.
      self.active_.store(false, std::memory_order_release);
      self.Deactivate();
    });
  }

  static bool StartProcessing(const clap_plugin* plugin) {
    return Guarded(plugin, false, [](ClapPluginBase& self) {
      if (!self.IsActive()) return Refuse(self, "host called clap_plugin.start_processing while not active");
      if (self.IsProcessing()) return Refuse(self, "host called clap_plugin.start_processing while processing");
      // During this call IsProcessing still answers false; a failure leaves the object active but
      // not processing, and the host may try again.
      if (!self.StartProcessing()) return false;
      self.processing_.store(true, std::memory_order_release);
      return true;
    });
  }

  static void StopProcessing(const clap_plugin* plugin) {
    GuardedVoid(plugin, [](ClapPluginBase& self) {
      if (!self.IsProcessing()) {
        Refuse(self, "host called clap_plugin.stop_processing while not processing");
        return;
      }
      self.processing_.store(false, std::memory_order_release);
      self.StopProcessing();
    });
  }

  static void Reset(const clap_plugin* plugin) {
    GuardedVoid(plugin, [](ClapPluginBase& self) {
      // Reset needs activation only, so it is accepted whether or not processing has started.
      if (!self.IsActive()) {
        Refuse(self, "host called clap_plugin.reset while not active");
        return;
      }
      self.Reset();
    });
  }

  static clap_process_status Process(const clap_plugin* plugin, const clap_process* process) {
    // CLAP_PROCESS_ERROR is an enumerator, while the status is an integer typedef; the cast makes
    // Result the status type that the record's function must return.
    return Guarded(plugin, static_cast<clap_process_status>(CLAP_PROCESS_ERROR), [&](ClapPluginBase& self) {
      if (!self.IsProcessing()) {
        Refuse(self, "host called clap_plugin.process while not processing");
        return static_cast<clap_process_status>(CLAP_PROCESS_ERROR);
      }
      if (process == nullptr) {
        Refuse(self, "host called clap_plugin.process without a process record");
        return static_cast<clap_process_status>(CLAP_PROCESS_ERROR);
      }
      // Must follow the null check, since it reads the record. After activation with at most 512
      // frames, a block of 512 passes and one of 513 is refused; an empty block passes too.
      if (process->frames_count > self.maxFrames_.load(std::memory_order_acquire)) {
        Refuse(self, "host called clap_plugin.process with more frames than activate allowed");
        return static_cast<clap_process_status>(CLAP_PROCESS_ERROR);
      }
      return self.Process(*process);
    });
  }

  static const void* GetExtension(const clap_plugin* plugin, const char* id) {
    // The return type is spelled out because the branches return both nullptr and const void
    // pointers, which deduction would reject.
    return Guarded(plugin, static_cast<const void*>(nullptr), [&](ClapPluginBase& self) -> const void* {
      if (id == nullptr) return nullptr;
      // A non-null hook answer wins, so a subclass can replace a built-in extension as well as add
      // new ids.
      if (const void* hooked = self.ExtensionHook(id)) return hooked;
      return ClapExtensionCalls::Offered(self, id);
    });
  }

  static void OnMainThread(const clap_plugin* plugin) {
    GuardedVoid(plugin, [](ClapPluginBase& self) { self.OnMainThread(); });
  }
};

// The task queue is built from hostProxy, so hostProxy must stay declared before it in the class;
// members are initialized in declaration order.
ClapPluginBase::ClapPluginBase(const clap_plugin_descriptor* descriptor, const clap_host* host)
    : hostProxy(host), mainThreadTasks(hostProxy) {
  plugin_.desc = descriptor;
  // Ties the record to this address, which is why the class cannot be copied. The pointer is
  // stored as ClapPluginBase, the exact type From casts back to, so the round trip also holds for
  // subclasses with several bases.
  plugin_.plugin_data = this;
  plugin_.init = &ClapPluginCalls::Init;
  plugin_.destroy = &ClapPluginCalls::Destroy;
  plugin_.activate = &ClapPluginCalls::Activate;
  plugin_.deactivate = &ClapPluginCalls::Deactivate;
  plugin_.start_processing = &ClapPluginCalls::StartProcessing;
  plugin_.stop_processing = &ClapPluginCalls::StopProcessing;
  plugin_.reset = &ClapPluginCalls::Reset;
  plugin_.process = &ClapPluginCalls::Process;
  plugin_.get_extension = &ClapPluginCalls::GetExtension;
  plugin_.on_main_thread = &ClapPluginCalls::OnMainThread;
}

ClapPluginBase::~ClapPluginBase() = default;

ClapPluginBase* ClapPluginBase::From(const clap_plugin* plugin) {
  return plugin != nullptr ? static_cast<ClapPluginBase*>(plugin->plugin_data) : nullptr;
}

// The life-cycle defaults succeed, unlike the extension defaults further down, so a subclass
// without work at some step can leave it out.
bool ClapPluginBase::Init() { return true; }
bool ClapPluginBase::Activate(double, std::uint32_t, std::uint32_t) { return true; }
void ClapPluginBase::Deactivate() {}
bool ClapPluginBase::StartProcessing() { return true; }
void ClapPluginBase::StopProcessing() {}
void ClapPluginBase::Reset() {}
clap_process_status ClapPluginBase::Process(const clap_process&) { return CLAP_PROCESS_CONTINUE; }
// An override has to run the queue itself or call this one; otherwise queued tasks wait until
// destroy.
void ClapPluginBase::OnMainThread() { mainThreadTasks.RunQueued(); }
const void* ClapPluginBase::ExtensionHook(const char*) { return nullptr; }

bool ClapPluginBase::OffersLatency() const { return false; }
bool ClapPluginBase::OffersTail() const { return false; }
bool ClapPluginBase::OffersRender() const { return false; }
bool ClapPluginBase::OffersState() const { return false; }
bool ClapPluginBase::OffersParams() const { return false; }
bool ClapPluginBase::OffersAudioPorts() const { return false; }
bool ClapPluginBase::OffersAudioPortsConfig() const { return false; }
bool ClapPluginBase::OffersNotePorts() const { return false; }
bool ClapPluginBase::OffersGui() const { return false; }
bool ClapPluginBase::OffersTimerSupport() const { return false; }
bool ClapPluginBase::OffersPosixFdSupport() const { return false; }

// These defaults answer zero, false or nothing. Turning on a switch without overriding its
// functions therefore offers the host an extension that is present but empty or failing.
std::uint32_t ClapPluginBase::LatencyGet() { return 0; }
std::uint32_t ClapPluginBase::TailGet() { return 0; }
bool ClapPluginBase::RenderHasHardRealtimeRequirement() { return false; }
bool ClapPluginBase::RenderSet(clap_plugin_render_mode) { return false; }
bool ClapPluginBase::StateSave(const clap_ostream&) { return false; }
bool ClapPluginBase::StateLoad(const clap_istream&) { return false; }
std::uint32_t ClapPluginBase::ParamsCount() { return 0; }
bool ClapPluginBase::ParamsGetInfo(std::uint32_t, clap_param_info&) { return false; }
bool ClapPluginBase::ParamsGetValue(clap_id, double&) { return false; }
bool ClapPluginBase::ParamsValueToText(clap_id, double, char*, std::uint32_t) { return false; }
bool ClapPluginBase::ParamsTextToValue(clap_id, const char*, double&) { return false; }
void ClapPluginBase::ParamsFlush(const clap_input_events*, const clap_output_events&) {}
std::uint32_t ClapPluginBase::AudioPortsCount(bool) { return 0; }
bool ClapPluginBase::AudioPortsGet(std::uint32_t, bool, clap_audio_port_info&) { return false; }
std::uint32_t ClapPluginBase::AudioPortsConfigCount() { return 0; }
bool ClapPluginBase::AudioPortsConfigGet(std::uint32_t, clap_audio_ports_config&) { return false; }
bool ClapPluginBase::AudioPortsConfigSelect(clap_id) { return false; }
std::uint32_t ClapPluginBase::NotePortsCount(bool) { return 0; }
bool ClapPluginBase::NotePortsGet(std::uint32_t, bool, clap_note_port_info&) { return false; }
bool ClapPluginBase::GuiIsApiSupported(const char*, bool) { return false; }
bool ClapPluginBase::GuiGetPreferredApi(const char*&, bool&) { return false; }
bool ClapPluginBase::GuiCreate(const char*, bool) { return false; }
void ClapPluginBase::GuiDestroy() {}
bool ClapPluginBase::GuiSetScale(double) { return false; }
bool ClapPluginBase::GuiGetSize(std::uint32_t&, std::uint32_t&) { return false; }
bool ClapPluginBase::GuiCanResize() { return false; }
bool ClapPluginBase::GuiGetResizeHints(clap_gui_resize_hints&) { return false; }
bool ClapPluginBase::GuiAdjustSize(std::uint32_t&, std::uint32_t&) { return false; }
bool ClapPluginBase::GuiSetSize(std::uint32_t, std::uint32_t) { return false; }
bool ClapPluginBase::GuiSetParent(const clap_window&) { return false; }
bool ClapPluginBase::GuiSetTransient(const clap_window&) { return false; }
void ClapPluginBase::GuiSuggestTitle(const char*) {}
bool ClapPluginBase::GuiShow() { return false; }
bool ClapPluginBase::GuiHide() { return false; }
void ClapPluginBase::TimerSupportOnTimer(clap_id) {}
void ClapPluginBase::PosixFdSupportOnFd(int, clap_posix_fd_flags_t) {}

}  // namespace plugkit
