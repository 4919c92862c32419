#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/lifetime.h"
#include "platform/remote/frame_codec.h"
#include "platform/remote/watched_fd.h"
#include "platform/ui_scheduler.h"

namespace platform {

// One end of a stream socket that carries frames, served from a
// UiScheduler's descriptor watch. Reads and writes never block and resume
// after partial transfers; writing to a peer that is gone raises no
// SIGPIPE. UI thread only.
class FrameChannel {
 public:
  enum class CloseReason {
    kPeerClosed,
    // The peer closed in the middle of a frame.
    kCutShort,
    // The peer announced a frame over the limit.
    kOversized,
    // The peer stopped reading while more than the output limit waited.
    kStalled,
    kFailed,
  };
  struct Callbacks {
    // May destroy the channel.
    std::function<void(Frame& frame)> onFrame;
    // Once, after the descriptor is closed, also from inside Send; may
    // destroy the channel.
    std::function<void(CloseReason reason)> onClosed;
  };

  // Frames waiting to go out beyond one frame of the largest size mean the
  // peer has stopped reading.
  static constexpr std::size_t kMaxQueuedOutputBytes = kMaxFramePayloadBytes + (16u << 20);

  // Takes fd (made non-blocking and close-on-exec here). Check IsOpen: it
  // is closed at once when the scheduler cannot watch it.
  FrameChannel(int fd, UiScheduler& scheduler, Callbacks callbacks);
  // Closes the descriptor without calling onClosed.
  ~FrameChannel();
  FrameChannel(const FrameChannel&) = delete;
  FrameChannel& operator=(const FrameChannel&) = delete;

  // Queues one frame and writes what the socket takes now. False when the
  // channel is closed or the payload is over the limit (nothing is sent);
  // a queue over the output limit closes the channel as stalled.
  bool Send(std::uint32_t kind, std::string_view payload);
  // Reads and handles whatever has arrived by now.
  void Drain();
  // Closes the descriptor now, without calling onClosed.
  void Close();

  bool IsOpen() const { return socket_.IsOpen(); }
  std::size_t QueuedOutputBytes() const { return output_.size() - written_; }

 private:
  void OnReady(unsigned events);
  // False once the channel is closed (or gone) during the read.
  bool ReadAvailable();
  void WritePending();
  void UpdateWatch();
  void Shut(CloseReason reason);

  Callbacks callbacks_;
  WatchedFd socket_;
  unsigned watchedEvents_ = 0;
  FrameDecoder decoder_;
  std::string output_;
  std::size_t written_ = 0;
  // Lets a callback that destroyed the channel be noticed.
  Lifetime life_;
};

}  // namespace platform
