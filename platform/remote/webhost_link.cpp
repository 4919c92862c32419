/*
 * Runs the plug-in's end of the helper channel: Connect opens it and sends a hello, OnFrame waits
 * for the matching hello before it passes messages on, and OnPingTimer checks that the helper
 * still answers. A connection ends through Lose, which resets the state before it tells the
 * receivers. These share pingSentMs_: while it is nonzero, an answer is awaited and no further
 * ping goes out.
 */
#include "platform/remote/webhost_link.h"

#include <algorithm>

namespace platform {
namespace {

namespace wh = webhost;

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

}  // namespace

WebHostLink::WebHostLink(UiScheduler& scheduler, WebHostProcess& process, Timing timing)
    : scheduler_(scheduler),
      process_(process),
      timing_(timing),
      pingTimer_(scheduler, [this] { OnPingTimer(); }),
      helperExit_(scheduler) {}

WebHostLink::~WebHostLink() { Shutdown(); }

void WebHostLink::Shutdown() {
  if (shutDown_) {
    return;
  }
  // Comes before helperExit_.Close(), because losing a live connection can start that watch anew.
  Lose(nullptr);
  shutDown_ = true;
  helperExit_.Close();
  pingTimer_.Close();
}

bool WebHostLink::Connect() {
  if (channel_) {
    return true;
  }
  if (shutDown_ || !pingTimer_.Valid()) {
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
  // The channel stays local until it is known to be open, so a failed attempt leaves channel_
  // empty and connection_ uncounted. The first success makes connection_ 1, so 0 can stand for no
  // connection yet.
  if (!channel->IsOpen()) {
    return false;
  }
  channel_ = std::move(channel);
  greeted_ = false;
  ++connection_;
  Send(wh::Hello{wh::kProduct, wh::kProtocolVersion});
  // The hello counts as the first ping.
  pingSentMs_ = MonotonicNowMs();
  pingTimer_.Every(timing_.pingIntervalMs);
  return true;
}

std::uint32_t WebHostLink::NewId() {
  // Skips 0 on wraparound: after 4294967295 comes 1.
  if (++lastId_ == 0) ++lastId_;
  return lastId_;
}

void WebHostLink::AddReceiver(Receiver* receiver) { receivers_.push_back(receiver); }

void WebHostLink::RemoveReceiver(Receiver* receiver) {
  receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
}

void WebHostLink::OnFrame(Frame& frame) {
  const auto kind = static_cast<wh::Kind>(frame.kind);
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
    // A pong with an older number does not settle the ping now waiting.
    if (pong && pong->sequence == pingSequence_) pingSentMs_ = 0;
    return;
  }
  // A receiver may remove itself, or others, while it handles the message.
  const std::uint32_t connection = connection_;
  const std::vector<Receiver*> receivers = receivers_;
  for (Receiver* receiver : receivers) {
    // A receiver may have lost the link and even connected again; the others must not take this
    // message for one from the new connection.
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

void WebHostLink::OnPingTimer() {
  if (!channel_) {
    pingTimer_.Stop();
    return;
  }
  // A loop that was not served for a while has the answer waiting unread.
  channel_->Drain();
  // Draining can deliver the pong, which clears pingSentMs_, or find the channel closed and end in
  // Lose.
  if (!channel_) {
    return;
  }
  if (pingSentMs_ != 0) {
    // Checked only on ticks, so the limit is rounded up: with the default timing, a ping sent at
    // 1000 ms has waited 5000 at the 6000 tick, which is not over, and the helper is killed at
    // about 7000.
    if (MonotonicNowMs() - pingSentMs_ > timing_.answerTimeoutMs) {
      process_.KillHelper();
      Lose("the editor helper stopped answering and was killed");
    }
    return;
  }
  pingSentMs_ = MonotonicNowMs();
  Send(wh::Ping{++pingSequence_});
}

void WebHostLink::Lose(const char* why) {
  if (!channel_) {
    return;
  }
  if (why && log_) {
    log_->Write(LogLevel::Warning, why);
  }
  // The channel may be the one calling: it allows that.
  channel_.reset();
  // All of this is reset before the receivers run: one that calls Connect from OnLinkLost would
  // otherwise have its new connection's greeting state and ping timer wiped.
  greeted_ = false;
  pingSentMs_ = 0;
  pingTimer_.Stop();
  process_.ReapIfEnded();
  WatchHelperExit();
  const std::vector<Receiver*> receivers = receivers_;
  for (Receiver* receiver : receivers) {
    if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end()) continue;
    try {
      receiver->OnLinkLost();
    } catch (...) {
      LogCaughtException(log_, "editor helper lost");
    }
  }
}

void WebHostLink::WatchHelperExit() {
  if (helperExit_.IsOpen() || shutDown_) {
    return;
  }
  // With no helper left to watch, the descriptor is -1 and Watch sets up nothing.
  helperExit_.Watch(process_.HelperExitFd(), UiScheduler::kFdReadable, [this](unsigned) {
    process_.ReapIfEnded();
    helperExit_.Close();
  });
}

}  // namespace platform
