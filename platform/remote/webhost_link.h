#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/log_sink.h"
#include "platform/remote/descriptor_timer.h"
#include "platform/remote/frame_channel.h"
#include "platform/remote/message_codec.h"
#include "platform/remote/watched_fd.h"
#include "platform/remote/webhost_process.h"
#include "platform/remote/webhost_protocol.h"
#include "platform/ui_scheduler.h"

namespace platform {

// One plug-in instance's channel to its module's editor helper, served from
// the instance's UiScheduler. It greets the helper, pings it while
// connected, and hands each message to every receiver. A helper that dies,
// or leaves a ping unanswered for answerTimeoutMs (it is killed then), ends
// the connection: the receivers hear of it, and the next Connect starts
// over with a new channel, and a new helper when needed. UI thread only.
class WebHostLink {
 public:
  struct Timing {
    int pingIntervalMs = 1000;
    int answerTimeoutMs = 5000;
  };

  class Receiver {
   public:
    virtual ~Receiver() = default;
    // Every message of the helper, past the hello; must not throw.
    virtual void OnMessage(webhost::Kind kind, std::string_view payload) = 0;
    // The connection is gone with whatever it was doing.
    virtual void OnLinkLost() = 0;
  };

  WebHostLink(UiScheduler& scheduler, WebHostProcess& process, Timing timing);
  WebHostLink(UiScheduler& scheduler, WebHostProcess& process) : WebHostLink(scheduler, process, Timing{}) {}
  ~WebHostLink();
  WebHostLink(const WebHostLink&) = delete;
  WebHostLink& operator=(const WebHostLink&) = delete;

  // True when connected or connecting now; false when no helper could be
  // reached or the link is shut down.
  bool Connect();
  bool IsConnected() const { return channel_ != nullptr; }
  // Counts the connections made; what a receiver set up on one connection
  // is unknown to the helper of the next.
  std::uint32_t Connection() const { return connection_; }
  // Ends the connection for good (the receivers hear of it) and stops
  // every watch on the scheduler, which may then go; later calls do
  // nothing.
  void Shutdown();

  // False when not connected (nothing is sent).
  template <class Message>
  bool Send(const Message& message) {
    return channel_ && channel_->Send(static_cast<std::uint32_t>(Message::kKind), EncodeMessage(message));
  }
  // A new id for a controller, script or dialog; never 0.
  std::uint32_t NewId();
  // Where lost connections and what a receiver threw are told from now on
  // (nullptr: nowhere); log outlives its use.
  void LogTo(LogSink* log) { log_ = log; }

  void AddReceiver(Receiver* receiver);
  void RemoveReceiver(Receiver* receiver);

  UiScheduler& Scheduler() const { return scheduler_; }
  WebHostProcess& Process() const { return process_; }

 private:
  void OnFrame(Frame& frame);
  void OnPingTimer();
  // Ends the connection; why says so in the log.
  void Lose(const char* why);
  // Reaps the helper once it has ended: a closed channel often comes just
  // before the end.
  void WatchHelperExit();

  UiScheduler& scheduler_;
  WebHostProcess& process_;
  const Timing timing_;
  std::unique_ptr<FrameChannel> channel_;
  DescriptorTimer pingTimer_;
  WatchedFd helperExit_;
  bool greeted_ = false;
  bool shutDown_ = false;
  std::uint32_t connection_ = 0;
  std::uint32_t lastId_ = 0;
  std::uint32_t pingSequence_ = 0;
  // When the ping now waiting for its answer went out; 0: none waits.
  long pingSentMs_ = 0;
  std::vector<Receiver*> receivers_;
  LogSink* log_ = nullptr;
};

}  // namespace platform
