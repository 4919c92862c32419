/*
 * Keeps the raw extension pointers the host hands out at init and judges each one's completeness
 * when it is asked for, not when it is looked up. Until QueryExtensions has run every pointer is
 * null, so the accessors answer null and log lines go to standard error. Calls made directly on
 * the host record tolerate both a null host and a null function pointer.
 */
#include "clap/clap_host_proxy.h"

#include <cstdio>
#include <string>

namespace plugkit {
namespace {

// The cast is unchecked, so Extension must be the record type that belongs to id; a mismatched
// pair would compile and misread the host's memory.
template <typename Extension>
const Extension* Query(const clap_host* host, const char* id) {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const Extension*>(host->get_extension(host, id));
}

}  // namespace

ClapHostProxy::ClapHostProxy(const clap_host* host) : host_(host) {}

void ClapHostProxy::QueryExtensions() {
  log_ = Query<clap_host_log>(host_, CLAP_EXT_LOG);
  threadCheck_ = Query<clap_host_thread_check>(host_, CLAP_EXT_THREAD_CHECK);
  latency_ = Query<clap_host_latency>(host_, CLAP_EXT_LATENCY);
  tail_ = Query<clap_host_tail>(host_, CLAP_EXT_TAIL);
  params_ = Query<clap_host_params>(host_, CLAP_EXT_PARAMS);
  gui_ = Query<clap_host_gui>(host_, CLAP_EXT_GUI);
  trackInfo_ = Query<clap_host_track_info>(host_, CLAP_EXT_TRACK_INFO);
  // The compatibility id is tried only when the current one yields nothing, and its answer is read
  // through the same record type.
  if (trackInfo_ == nullptr) trackInfo_ = Query<clap_host_track_info>(host_, CLAP_EXT_TRACK_INFO_COMPAT);
  timerSupport_ = Query<clap_host_timer_support>(host_, CLAP_EXT_TIMER_SUPPORT);
  posixFdSupport_ = Query<clap_host_posix_fd_support>(host_, CLAP_EXT_POSIX_FD_SUPPORT);
}

const char* ClapHostProxy::Name() const { return host_ != nullptr && host_->name != nullptr ? host_->name : ""; }

const char* ClapHostProxy::Version() const {
  return host_ != nullptr && host_->version != nullptr ? host_->version : "";
}

void ClapHostProxy::RequestRestart() const {
  if (host_ != nullptr && host_->request_restart != nullptr) host_->request_restart(host_);
}

void ClapHostProxy::RequestCallback() const {
  if (host_ != nullptr && host_->request_callback != nullptr) host_->request_callback(host_);
}

// Tests log_ directly instead of going through Complete, because Complete reports through this
// function and an incomplete log record would then recurse without end.
void ClapHostProxy::Log(clap_log_severity severity, const char* message) const {
  if (log_ != nullptr && log_->log != nullptr) {
    log_->log(host_, severity, message);
    return;
  }
  std::fprintf(stderr, "%s\n", message);
}

// Both functions must be present for either answer to count. A false from IsMainThread or
// IsAudioThread can therefore mean "unknown", which only this check tells apart from "no".
bool ClapHostProxy::CanCheckThreads() const {
  return threadCheck_ != nullptr && threadCheck_->is_main_thread != nullptr && threadCheck_->is_audio_thread != nullptr;
}

bool ClapHostProxy::IsMainThread() const { return CanCheckThreads() && threadCheck_->is_main_thread(host_); }

bool ClapHostProxy::IsAudioThread() const { return CanCheckThreads() && threadCheck_->is_audio_thread(host_); }

// The caller works out complete before this runs, so its expression has to test the pointer for
// null first. For example, a latency record whose changed is null arrives as non-null with
// complete false: it is logged and answered with null, again at every access.
template <typename Extension>
const Extension* ClapHostProxy::Complete(const Extension* extension, bool complete, const char* name) const {
  if (extension == nullptr) return nullptr;
  if (complete) return extension;
  // The temporary string lives until the end of the full statement, so the text stays valid
  // throughout the log call.
  LogHostMisbehaving((std::string(name) + " is partially implemented").c_str());
  return nullptr;
}

const clap_host_latency* ClapHostProxy::Latency() const {
  return Complete(latency_, latency_ != nullptr && latency_->changed != nullptr, "clap_host_latency");
}

const clap_host_tail* ClapHostProxy::Tail() const {
  return Complete(tail_, tail_ != nullptr && tail_->changed != nullptr, "clap_host_tail");
}

const clap_host_params* ClapHostProxy::Params() const {
  return Complete(params_,
                  params_ != nullptr && params_->rescan != nullptr && params_->clear != nullptr &&
                      params_->request_flush != nullptr,
                  "clap_host_params");
}

const clap_host_gui* ClapHostProxy::Gui() const {
  return Complete(gui_,
                  gui_ != nullptr && gui_->resize_hints_changed != nullptr && gui_->request_resize != nullptr &&
                      gui_->request_show != nullptr && gui_->request_hide != nullptr && gui_->closed != nullptr,
                  "clap_host_gui");
}

const clap_host_track_info* ClapHostProxy::TrackInfo() const {
  return Complete(trackInfo_, trackInfo_ != nullptr && trackInfo_->get != nullptr, "clap_host_track_info");
}

const clap_host_timer_support* ClapHostProxy::TimerSupport() const {
  return Complete(timerSupport_,
                  timerSupport_ != nullptr && timerSupport_->register_timer != nullptr &&
                      timerSupport_->unregister_timer != nullptr,
                  "clap_host_timer_support");
}

const clap_host_posix_fd_support* ClapHostProxy::PosixFdSupport() const {
  return Complete(posixFdSupport_,
                  posixFdSupport_ != nullptr && posixFdSupport_->register_fd != nullptr &&
                      posixFdSupport_->modify_fd != nullptr && posixFdSupport_->unregister_fd != nullptr,
                  "clap_host_posix_fd_support");
}

}  // namespace plugkit
