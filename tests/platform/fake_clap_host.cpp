/*
 * Fills in a CLAP host structure whose timer and descriptor functions write to maps that a test
 * can inspect. GetExtension hands out the function tables according to the offer, and the
 * callbacks find their object again through host_data. Nothing fires by itself: FireTimersOf and
 * DispatchReadyFds read the maps and call the functions the test passes in.
 */
#include "tests/platform/fake_clap_host.h"

#include <poll.h>

#include <cstring>
#include <vector>

namespace testsupport {


FakeClapHost::FakeClapHost(Offer offer) : offer_(offer) {
  host_ = clap_host_t{};
  host_.clap_version = CLAP_VERSION;
  // Of casts this back to the object, which is how the captureless callbacks below reach the maps.
  host_.host_data = this;
  host_.name = "fake";
  host_.vendor = "test";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = &GetExtension;
  host_.request_restart = [](const clap_host_t*) {};
  host_.request_process = [](const clap_host_t*) {};
  host_.request_callback = [](const clap_host_t*) {};

  timerSupport_.register_timer = [](const clap_host_t* host, std::uint32_t periodMs, clap_id* id) {
    FakeClapHost& self = Of(host);
    *id = self.nextTimer_++;
    self.timers_[*id] = periodMs;
    return true;
  };
  timerSupport_.unregister_timer = [](const clap_host_t* host, clap_id id) { return Of(host).timers_.erase(id) == 1; };
  // Cleared after the table is filled, so the extension is still offered but lacks one function.
  if (offer_.incompleteTimers) timerSupport_.unregister_timer = nullptr;

  fdSupport_.register_fd = [](const clap_host_t* host, int fd, std::uint32_t flags) {
    // A descriptor that is already registered is refused and keeps its old flags.
    return Of(host).fds_.emplace(fd, flags).second;
  };
  fdSupport_.modify_fd = [](const clap_host_t* host, int fd, std::uint32_t flags) {
    FakeClapHost& self = Of(host);
    const auto found = self.fds_.find(fd);
    if (found == self.fds_.end()) return false;
    found->second = flags;
    ++self.modifications_;
    return true;
  };
  fdSupport_.unregister_fd = [](const clap_host_t* host, int fd) { return Of(host).fds_.erase(fd) == 1; };
  if (offer_.incompleteFds) fdSupport_.modify_fd = nullptr;
}

const void* CLAP_ABI FakeClapHost::GetExtension(const clap_host_t* host, const char* id) {
  FakeClapHost& self = Of(host);
  // Counted before the id is looked at, so queries for extensions that are not offered count too.
  ++self.extensionQueries_;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 && self.offer_.timers) return &self.timerSupport_;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && self.offer_.fds) return &self.fdSupport_;
  return nullptr;
}

void FakeClapHost::FireTimersOf(std::uint32_t periodMs, const std::function<void(clap_id)>& onTimer) const {
  // The ids are collected first because onTimer may register or unregister timers, which would
  // disturb a loop over the map.
  std::vector<clap_id> due;
  for (const auto& [id, period] : timers_) {
    if (period == periodMs) due.push_back(id);
  }
  for (const clap_id id : due) onTimer(id);
}

int FakeClapHost::DispatchReadyFds(int timeoutMs, const std::function<void(int, std::uint32_t)>& onFd) const {
  std::vector<pollfd> fds;
  for (const auto& [fd, flags] : fds_) {
    short wanted = 0;
    if (flags & CLAP_POSIX_FD_READ) wanted |= POLLIN;
    if (flags & CLAP_POSIX_FD_WRITE) wanted |= POLLOUT;
    fds.push_back(pollfd{fd, wanted, 0});
  }
  // A timeout and a failed poll both count as nothing ready.
  if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
  int called = 0;
  for (const pollfd& entry : fds) {
    std::uint32_t flags = 0;
    if (entry.revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
    if (entry.revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
    // poll reports these without being asked, so a descriptor registered with the error flag alone
    // is still covered.
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
    if (flags == 0) continue;
    onFd(entry.fd, flags);
    ++called;
  }
  return called;
}

}  // namespace testsupport
