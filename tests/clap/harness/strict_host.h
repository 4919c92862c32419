#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clap/ext/gui.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/host.h"
#include "clap/missing_ext/log.h"
#include "platform/host_loops/clap_posix_fd_support.h"
#include "clap/missing_ext/tail.h"
#include "clap/missing_ext/track_info.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/process.h"
#include "tests/clap/harness/audio_thread.h"

namespace clapharness {

// How the host offers one of its extensions: not at all, whole, or with the
// function the plug-in calls missing (log, is_audio_thread, changed,
// request_flush, request_resize, get, unregister_timer, modify_fd).
enum class Offer { Absent, Complete, Partial };

struct HostOptions {
  const char* name = "Orrinvale strict host";
  const char* version = "1.2.3";
  Offer log = Offer::Complete;
  Offer threadCheck = Offer::Complete;
  Offer latency = Offer::Complete;
  Offer tail = Offer::Complete;
  Offer params = Offer::Complete;
  Offer gui = Offer::Complete;
  Offer trackInfo = Offer::Absent;
  Offer timerSupport = Offer::Absent;
  Offer posixFdSupport = Offer::Absent;
  // What track-info get answers.
  bool trackInfoAnswers = true;
  std::uint64_t trackInfoFlags = CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;
  std::int32_t trackChannels = 2;
  // A host that runs the main-thread callback from inside request_callback
  // when asked on its main thread.
  bool callbackAtOnce = false;
};

// The plug-in's life-cycle state as the host drives it.
enum class PluginState { None, Creating, Created, Initializing, Initialized, Activating, Active, Processing, Destroyed };

// A strict CLAP host: it drives one plug-in on a main thread (the thread
// that built it) and an audio thread of its own, calls the plug-in only in
// the thread and state CLAP allows, and records every call the plug-in
// makes on the host, marking each one made on the wrong thread or in the
// wrong state as a violation. Records live in storage reserved up front, so
// host calls made inside process allocate nothing.
class StrictHost {
 public:
  explicit StrictHost(HostOptions options = {});
  ~StrictHost();
  StrictHost(const StrictHost&) = delete;
  StrictHost& operator=(const StrictHost&) = delete;

  const clap_host* Host() const { return &host_; }
  const HostOptions options;

  // Host -> plug-in, each on its thread. The plug-in's answers are returned.
  const clap_plugin* Create(const clap_plugin_factory& factory, const char* pluginId);
  // For plug-ins built without a factory: make(host) builds one.
  const clap_plugin* CreateWith(const std::function<const clap_plugin*(const clap_host*)>& make);
  bool Init();
  bool Activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
  void Deactivate();
  bool StartProcessing();
  void StopProcessing();
  void Reset();
  // On the audio thread; `allocations` receives the operator new calls made
  // on the audio thread during the call.
  clap_process_status Process(const clap_process& process, long* allocations = nullptr);
  // On the audio thread while active, else on the main thread.
  void Flush(const clap_input_events* in, const clap_output_events* out);
  void Destroy();
  // Destroys in whatever state the plug-in is, as a careless host would.
  void DestroyAsIs();
  // Runs the plug-in's on_main_thread when it asked for a callback; returns
  // whether it ran.
  bool PumpMainThread();
  void OnAudioThread(const std::function<void()>& call) { audio_.Run(call); }

  const clap_plugin* Plugin() const { return plugin_; }
  template <typename Extension>
  const Extension* PluginExtension(const char* id) const {
    return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
  }
  PluginState State() const { return state_.load(); }
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
  bool IsAudioThread() const { return std::this_thread::get_id() == audio_.Id(); }

  // Plug-in -> host calls in their order: "request_callback",
  // "latency.changed", "log 5 <text>", "gui.request_resize 800x600", ...
  std::vector<std::string> Calls() const;
  int CountOf(const std::string& call) const;
  std::vector<std::string> Logs() const;
  // Calls out of place in either direction, with the reason.
  std::vector<std::string> Violations() const;
  void ClearCalls();

  // Timers and descriptors the plug-in registered: id -> period, fd -> flags.
  std::map<clap_id, std::uint32_t> Timers() const;
  std::map<int, clap_posix_fd_flags_t> Fds() const;
  // Ticks every registered timer once, on the main thread.
  void FireTimers();
  // The host's run loop on the main thread: serves the registered
  // descriptors and ticks each timer at its period until done() holds or
  // timeoutMs pass; returns whether done() held. Main-thread callbacks the
  // plug-in asked for run too.
  bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs);
  // Waits up to timeoutMs for the registered descriptors and hands the
  // ready ones to the plug-in; returns how many were ready.
  int ServeFds(int timeoutMs);

 private:
  static constexpr std::size_t kRecordBytes = 240;
  static constexpr std::size_t kRecordCapacity = 8192;
  struct Record {
    char text[kRecordBytes];
  };
  struct Records {
    std::vector<Record> entries;
    bool overflowed = false;
  };

  static StrictHost& Self(const clap_host* host);
  void Add(Records& records, const char* format, ...) __attribute__((format(printf, 3, 4)));
  std::vector<std::string> Read(const Records& records) const;
  // Records a plug-in -> host call and checks where it came from.
  void Called(const char* call, bool mainOnly, bool notAudio = false);
  void CheckHostCallsInOrder(const char* call, PluginState expected);

  mutable std::mutex mutex_;
  Records calls_;
  Records logs_;
  Records violations_;
  std::map<clap_id, std::uint32_t> timers_;
  std::map<int, clap_posix_fd_flags_t> fds_;
  clap_id nextTimer_ = 1;
  std::atomic<PluginState> state_{PluginState::None};
  std::atomic<bool> callbackRequested_{false};
  const std::thread::id mainThread_;
  AudioThread audio_;
  const clap_plugin* plugin_ = nullptr;

  clap_host host_;
  clap_host_log log_;
  clap_host_thread_check threadCheck_;
  clap_host_latency latency_;
  clap_host_tail tail_;
  clap_host_params params_;
  clap_host_gui gui_;
  clap_host_track_info trackInfo_;
  clap_host_timer_support timerSupport_;
  clap_host_posix_fd_support posixFdSupport_;
};

}  // namespace clapharness
