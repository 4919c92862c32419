/*
 * Runs one framed channel to the helper and decides when it is dead. Connect takes a descriptor
 * from the process object, sends a hello and starts a repeating timer. OnFrame first demands a
 * matching hello, then settles pongs itself and passes other messages to the receivers. A closed
 * channel, a wrong hello and an overdue answer all end in Lose, which drops the channel and tells
 * the receivers. Callbacks arrive through one scheduler, and the state has no lock.
 */
#include "platform/remote/webhost_link.h"

#include <stdint.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

namespace wh = webhost;

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// The interval serves as first delay and as period, so the first tick comes one interval after
// arming. 1500 ms splits into 1 s and 500000000 ns.
void Arm(int timerFd, int intervalMs) {
  const timespec interval{intervalMs / 1000, (intervalMs % 1000) * 1000000L};
  const itimerspec every{interval, interval};
  timerfd_settime(timerFd, 0, &every, nullptr);
}

const char* ClosedBecause(FrameChannel::CloseReason reason) {
  switch (reason) {
    case FrameChannel::CloseReason::kPeerClosed: return "the editor helper closed its channel or ended";
    case FrameChannel::CloseReason::kCutShort: return "the editor helper ended in the middle of a message";
    case FrameChannel::CloseReason::kOversized: return "the editor helper announced a message over the limit; left";
    case FrameChannel::CloseReason::kStalled: return "the editor helper stopped reading its channel; left";
    case FrameChannel::CloseReason::kFailed: break;
  }
  return "the editor helper's channel failed";
}

void Disarm(int timerFd) {
  const itimerspec never{};
  timerfd_settime(timerFd, 0, &never, nullptr);
}

}  // namespace

WebHostLink::WebHostLink(UiScheduler& scheduler, WebHostProcess& process, Timing timing)
    : scheduler_(scheduler), process_(process), timing_(timing) {
  // A timer as a descriptor, so that it needs nothing but a watch.
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timerFd_ >= 0) {
    timerWatch_ = scheduler_.WatchFd(timerFd_, UiScheduler::kFdReadable, [this](unsigned) { OnPingTimer(); });
  }
}

WebHostLink::~WebHostLink() { Shutdown(); }

void WebHostLink::Shutdown() {
  if (shutDown_) {
    return;
  }
  // The nullptr keeps a wanted end out of the log. Lose may start an exit watch, so StopExitWatch
  // has to come after it.
  Lose(nullptr);
  shutDown_ = true;
  StopExitWatch();
  if (timerWatch_ != 0) {
    scheduler_.StopFdWatch(timerWatch_);
    timerWatch_ = 0;
  }
  if (timerFd_ >= 0) {
    close(timerFd_);
    timerFd_ = -1;
  }
}

bool WebHostLink::Connect() {
  if (channel_) {
    return true;
  }
  // Without the timer a silent helper would never be noticed, so no connection is made.
  if (shutDown_ || timerWatch_ == 0) {
    return false;
  }
  const int fd = process_.OpenChannel();
  if (fd < 0) {
    return false;
  }
  auto channel = std::make_unique<FrameChannel>(
      fd, scheduler_,
      FrameChannel::Callbacks{[this](Frame& frame) { OnFrame(frame); },
                              [this](FrameChannel::CloseReason reason) { Lose(ClosedBecause(reason)); }});
  if (!channel->IsOpen()) {
    return false;
  }
  channel_ = std::move(channel);
  greeted_ = false;
  // Lets OnFrame notice a receiver that lost the link and connected again during a message.
  ++connection_;
  Send(wh::Hello{wh::kProduct, wh::kProtocolVersion});
  // The hello counts as the first ping.
  pingSentMs_ = NowMs();
  Arm(timerFd_, timing_.pingIntervalMs);
  return true;
}

std::uint32_t WebHostLink::NewId() {
  // After 4294967295 the counter wraps to 0, which is skipped, so the next id is 1.
  if (++lastId_ == 0) ++lastId_;
  return lastId_;
}

void WebHostLink::AddReceiver(Receiver* receiver) { receivers_.push_back(receiver); }

// Drops every entry of this pointer, even if it was added twice.
void WebHostLink::RemoveReceiver(Receiver* receiver) {
  receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
}

void WebHostLink::OnFrame(Frame& frame) {
  const auto kind = static_cast<wh::Kind>(frame.kind);
  // The first frame must be a hello with equal product and version; anything else ends the
  // connection. Clearing pingSentMs_ stops the wait that Connect began.
  if (!greeted_) {
    const auto hello = kind == wh::Kind::kHello ? DecodeMessage<wh::Hello>(frame.payload) : std::nullopt;
    if (!hello || hello->product != wh::kProduct || hello->version != wh::kProtocolVersion) {
      Lose("the editor helper is not of this build (its hello differs); left");
      return;
    }
    greeted_ = true;
    pingSentMs_ = 0;
    return;
  }
  if (kind == wh::Kind::kPong) {
    const auto pong = DecodeMessage<wh::Pong>(frame.payload);
    // A pong with another number leaves the wait running.
    if (pong && pong->sequence == pingSequence_) pingSentMs_ = 0;
    return;
  }
  // A receiver may remove itself, or others, while it handles the message.
  const std::uint32_t connection = connection_;
  const std::vector<Receiver*> receivers = receivers_;
  for (Receiver* receiver : receivers) {
    // The rest of the copied list must not get a message from a connection that has ended or been
    // replaced.
    if (connection_ != connection || !channel_) return;
    if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end()) continue;
    try {
      receiver->OnMessage(kind, frame.payload);
    } catch (...) {
      // Nothing may unwind into the host's run loop; the message is lost.
      LogCaughtException(log_, "editor helper message");
    }
  }
}

// Each tick either sends a ping or checks the one still waiting, so at most one is outstanding.
// With the default timing, a ping sent at 0 ms is not overdue at exactly 5000 ms, because the
// comparison is strict; the tick at 6000 ms kills the helper.
void WebHostLink::OnPingTimer() {
  std::uint64_t expirations = 0;
  (void)!read(timerFd_, &expirations, sizeof expirations);
  if (!channel_) {
    Disarm(timerFd_);
    return;
  }
  // A loop that was not served for a while has the answer waiting unread.
  channel_->Drain();
  // Draining may have run the close callback, and with it Lose.
  if (!channel_) {
    return;
  }
  if (pingSentMs_ != 0) {
    if (NowMs() - pingSentMs_ > timing_.answerTimeoutMs) {
      process_.KillHelper();
      Lose("the editor helper stopped answering and was killed");
    }
    return;
  }
  pingSentMs_ = NowMs();
  Send(wh::Ping{++pingSequence_});
}

// The early return means the receivers hear of each lost connection once, however many causes
// report it.
void WebHostLink::Lose(const char* why) {
  if (!channel_) {
    return;
  }
  if (why && log_) {
    log_->Write(LogLevel::Warning, why);
  }
  // The channel may be the one calling: it allows that.
  channel_.reset();
  greeted_ = false;
  pingSentMs_ = 0;
  if (timerFd_ >= 0) Disarm(timerFd_);
  // Reaping is tried at once; the exit watch covers a helper that is still on its way out.
  process_.ReapIfEnded();
  WatchHelperExit();
  const std::vector<Receiver*> receivers = receivers_;
  for (Receiver* receiver : receivers) {
    // A receiver removed by an earlier one may already be destroyed, so it is looked up before the
    // call.
    if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end()) continue;
    try {
      receiver->OnLinkLost();
    } catch (...) {
      LogCaughtException(log_, "editor helper lost");
    }
  }
}

void WebHostLink::WatchHelperExit() {
  if (exitFd_ >= 0 || shutDown_) {
    return;
  }
  // This descriptor is a duplicate owned by the link, and StopExitWatch closes it.
  exitFd_ = process_.HelperExitFd();
  if (exitFd_ < 0) {
    return;
  }
  exitWatch_ = scheduler_.WatchFd(exitFd_, UiScheduler::kFdReadable, [this](unsigned) {
    process_.ReapIfEnded();
    StopExitWatch();
  });
  if (exitWatch_ == 0) {
    StopExitWatch();
  }
}

// The watch is stopped before its descriptor is closed, so the scheduler never watches a number
// that could be reused. Calling it with nothing set does nothing.
void WebHostLink::StopExitWatch() {
  if (exitWatch_ != 0) {
    scheduler_.StopFdWatch(exitWatch_);
    exitWatch_ = 0;
  }
  if (exitFd_ >= 0) {
    close(exitFd_);
    exitFd_ = -1;
  }
}

}  // namespace platform
