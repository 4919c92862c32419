#pragma once

#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <cstdint>
#include <functional>
#include <map>

#include "platform/host_loops/clap_posix_fd_support.h"

namespace testsupport {

// A CLAP host offering timer-support and posix-fd-support as a test
// chooses, recording what the plug-in registers; the test calls the
// plug-in's side itself.
class FakeClapHost {
 public:
  struct Offer {
    bool timers = true;
    bool fds = true;
    // Offered with a missing function, as a misbehaving host would.
    bool incompleteTimers = false;
    bool incompleteFds = false;
  };

  explicit FakeClapHost(Offer offer);
  FakeClapHost(const FakeClapHost&) = delete;
  FakeClapHost& operator=(const FakeClapHost&) = delete;

  const clap_host_t* Host() const { return &host_; }

  // Registered timers (id to period) and descriptors (to their flags).
  const std::map<clap_id, std::uint32_t>& Timers() const { return timers_; }
  const std::map<int, std::uint32_t>& Fds() const { return fds_; }
  int FdModifications() const { return modifications_; }
  int ExtensionQueries() const { return extensionQueries_; }

  // Calls onTimer for each timer with this period.
  void FireTimersOf(std::uint32_t periodMs, const std::function<void(clap_id)>& onTimer) const;
  // Waits up to timeoutMs for a registered descriptor to be ready for its
  // flags, then calls onFd for each that is; returns how many.
  int DispatchReadyFds(int timeoutMs, const std::function<void(int fd, std::uint32_t flags)>& onFd) const;

 private:
  static const void* CLAP_ABI GetExtension(const clap_host_t* host, const char* id);
  static FakeClapHost& Of(const clap_host_t* host) { return *static_cast<FakeClapHost*>(host->host_data); }

  const Offer offer_;
  clap_host_t host_;
  clap_host_timer_support_t timerSupport_;
  clap_host_posix_fd_support_t fdSupport_;
  std::map<clap_id, std::uint32_t> timers_;
  std::map<int, std::uint32_t> fds_;
  clap_id nextTimer_ = 100;
  int modifications_ = 0;
  int extensionQueries_ = 0;
};

}  // namespace testsupport
