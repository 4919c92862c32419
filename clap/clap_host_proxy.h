#pragma once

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

namespace plugkit {

// The host of one plug-in instance as the instance sees it: its clap_host
// record and the host extensions the wrapper uses, looked up once when the
// host calls clap_plugin.init. An extension counts only when every one of
// its functions is present; the accessors answer null for an absent one and,
// for one that lacks a function, also log "clap_host_<name> is partially
// implemented" as host misbehaviour. Any thread may read the accessors once
// init has run.
class ClapHostProxy {
 public:
  // Main thread, with the object in the host's create_plugin.
  explicit ClapHostProxy(const clap_host* host);

  // Main thread, inside clap_plugin.init.
  void QueryExtensions();

  const clap_host* Host() const { return host_; }
  // Any thread: the host's own texts, fixed for its life. Empty texts when
  // the host gives none.
  const char* Name() const;
  const char* Version() const;

  // Any thread; a missing function does nothing.
  void RequestRestart() const;
  void RequestCallback() const;

  // Through the host's log, or to standard error with a line end when the
  // host has no complete log extension. Any thread.
  void Log(clap_log_severity severity, const char* message) const;
  void LogHostMisbehaving(const char* message) const { Log(CLAP_LOG_HOST_MISBEHAVING, message); }

  // Whether the host can tell its threads (thread-check complete), and the
  // answers; both answers are false without it.
  bool CanCheckThreads() const;
  bool IsMainThread() const;
  bool IsAudioThread() const;

  const clap_host_latency* Latency() const;
  const clap_host_tail* Tail() const;
  const clap_host_params* Params() const;
  const clap_host_gui* Gui() const;
  const clap_host_track_info* TrackInfo() const;
  const clap_host_timer_support* TimerSupport() const;
  const clap_host_posix_fd_support* PosixFdSupport() const;

 private:
  template <typename Extension>
  const Extension* Complete(const Extension* extension, bool complete, const char* name) const;

  const clap_host* const host_;
  const clap_host_log* log_ = nullptr;
  const clap_host_thread_check* threadCheck_ = nullptr;
  const clap_host_latency* latency_ = nullptr;
  const clap_host_tail* tail_ = nullptr;
  const clap_host_params* params_ = nullptr;
  const clap_host_gui* gui_ = nullptr;
  const clap_host_track_info* trackInfo_ = nullptr;
  const clap_host_timer_support* timerSupport_ = nullptr;
  const clap_host_posix_fd_support* posixFdSupport_ = nullptr;
};

}  // namespace plugkit
