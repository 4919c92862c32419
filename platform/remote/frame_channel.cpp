#include "platform/remote/frame_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <utility>

namespace platform {
namespace {

// The most one readiness reads before it lets the loop serve others; a
// large frame then arrives over several turns.
constexpr std::size_t kReadBudgetBytes = 4u << 20;
constexpr std::size_t kReadChunkBytes = 64u << 10;

}  // namespace

FrameChannel::FrameChannel(int fd, UiScheduler& scheduler, Callbacks callbacks)
    : callbacks_(std::move(callbacks)), socket_(scheduler) {
  if (fd < 0) {
    return;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  watchedEvents_ = UiScheduler::kFdReadable;
  socket_.Watch(fd, watchedEvents_, [this](unsigned events) { OnReady(events); });
}

FrameChannel::~FrameChannel() { Close(); }

void FrameChannel::Close() {
  socket_.Close();
  output_.clear();
  written_ = 0;
}

bool FrameChannel::Send(std::uint32_t kind, std::string_view payload) {
  if (!IsOpen()) {
    return false;
  }
  const Lifetime::Watcher life = life_.Watch();
  if (written_ > 0 && written_ == output_.size()) {
    output_.clear();
    written_ = 0;
  }
  if (!AppendFrame(output_, kind, payload)) {
    return false;
  }
  if (QueuedOutputBytes() > kMaxQueuedOutputBytes) {
    Shut(CloseReason::kStalled);
    return false;
  }
  WritePending();
  return life.Alive() && IsOpen();
}

void FrameChannel::Drain() {
  if (IsOpen()) {
    ReadAvailable();
  }
}

void FrameChannel::OnReady(unsigned events) {
  const Lifetime::Watcher life = life_.Watch();
  if ((events & (UiScheduler::kFdReadable | UiScheduler::kFdError)) && !ReadAvailable()) {
    return;
  }
  if (!life.Alive() || !IsOpen()) {
    return;
  }
  if (events & (UiScheduler::kFdWritable | UiScheduler::kFdError)) {
    WritePending();
  }
}

bool FrameChannel::ReadAvailable() {
  const Lifetime::Watcher life = life_.Watch();
  char chunk[kReadChunkBytes];
  std::size_t readNow = 0;
  bool peerClosed = false;
  while (readNow < kReadBudgetBytes) {
    const ssize_t got = recv(socket_.Fd(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      decoder_.Feed(chunk, static_cast<std::size_t>(got));
      readNow += static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0) {
      peerClosed = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Shut(CloseReason::kFailed);
      return false;
    }
    break;
  }
  Frame frame;
  for (;;) {
    const FrameDecoder::Result result = decoder_.Next(frame);
    if (result == FrameDecoder::Result::kOversized) {
      Shut(CloseReason::kOversized);
      return false;
    }
    if (result == FrameDecoder::Result::kNeedMore) {
      break;
    }
    // A copy runs, as the call may destroy the channel.
    if (const auto onFrame = callbacks_.onFrame) {
      onFrame(frame);
    }
    if (!life.Alive() || !IsOpen()) {
      return false;
    }
  }
  if (peerClosed) {
    Shut(decoder_.MidFrame() ? CloseReason::kCutShort : CloseReason::kPeerClosed);
    return false;
  }
  return true;
}

void FrameChannel::WritePending() {
  while (written_ < output_.size()) {
    const ssize_t sent = send(socket_.Fd(), output_.data() + written_, output_.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      written_ += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    }
    Shut(errno == EPIPE || errno == ECONNRESET ? CloseReason::kPeerClosed : CloseReason::kFailed);
    return;
  }
  if (written_ == output_.size()) {
    output_.clear();
    written_ = 0;
  } else if (written_ >= (1u << 20) && written_ >= output_.size() / 2) {
    output_.erase(0, written_);
    written_ = 0;
  }
  UpdateWatch();
}

void FrameChannel::UpdateWatch() {
  const unsigned wanted = UiScheduler::kFdReadable | (QueuedOutputBytes() > 0 ? UiScheduler::kFdWritable : 0u);
  if (IsOpen() && wanted != watchedEvents_) {
    watchedEvents_ = wanted;
    socket_.ChangeEvents(wanted);
  }
}

// The IsOpen check lets onClosed run at most once, and not after a plain Close.
void FrameChannel::Shut(CloseReason reason) {
  if (!IsOpen()) {
    return;
  }
  Close();
  if (callbacks_.onClosed) {
    // The callback may destroy this channel: nothing of it is used after.
    const auto onClosed = callbacks_.onClosed;
    onClosed(reason);
  }
}

}  // namespace platform
