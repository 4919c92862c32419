/*
 * Drives a timerfd through a scheduler watch: starting and stopping both go through Arm, and an
 * expiry makes the descriptor readable, which runs the callback.
 */
#include "platform/remote/descriptor_timer.h"

#include <stdint.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <utility>

namespace platform {
namespace {

// 1500 ms gives 1 s and 500000000 ns.
timespec Span(int ms) { return timespec{ms / 1000, (ms % 1000) * 1000000L}; }

}  // namespace

long MonotonicNowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

DescriptorTimer::DescriptorTimer(UiScheduler& scheduler, std::function<void()> fired)
    : fired_(std::move(fired)), timer_(scheduler) {
  timer_.Watch(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC), UiScheduler::kFdReadable,
               [this](unsigned) { OnReadable(); });
}

void DescriptorTimer::Every(int intervalMs) { Arm(intervalMs, intervalMs); }

// A first delay of 0 would disarm the timerfd, so it is raised to 1 ms.
void DescriptorTimer::Once(int delayMs) { Arm(delayMs < 1 ? 1 : delayMs, 0); }

void DescriptorTimer::Stop() { Arm(0, 0); }

void DescriptorTimer::Close() { timer_.Close(); }

void DescriptorTimer::Arm(int firstMs, int intervalMs) {
  if (!timer_.IsOpen()) return;
  const itimerspec when{Span(intervalMs), Span(firstMs)};
  timerfd_settime(timer_.Fd(), 0, &when, nullptr);
}

void DescriptorTimer::OnReadable() {
  // Reading resets the expiration count; left unread, the descriptor would stay readable and fire
  // again at once.
  std::uint64_t expirations = 0;
  (void)!read(timer_.Fd(), &expirations, sizeof expirations);
  fired_();
}

}  // namespace platform
