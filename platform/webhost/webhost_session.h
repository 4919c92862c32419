#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>

#include "platform/lifetime.h"
#include "platform/native_window.h"
#include "platform/remote/descriptor_timer.h"
#include "platform/remote/frame_channel.h"
#include "platform/remote/message_codec.h"
#include "platform/remote/webhost_protocol.h"
#include "platform/ui_scheduler.h"

namespace platform {

class HostedView;
class WebHostServer;

// The helper's side of one plug-in instance's channel: answers the hello,
// carries out the instance's calls on its views and dialogs, and sends
// their events and the questions whose answers it waits for. UI thread
// only.
class WebHostSession {
 public:
  // How long a question waits for its answer before it counts as refused.
  static constexpr int kAnswerTimeoutMs = 5000;

  using AnswerHandler = std::function<void(std::string_view payload)>;

  WebHostSession(int fd, UiScheduler& scheduler, WebHostServer& server);
  ~WebHostSession();
  WebHostSession(const WebHostSession&) = delete;
  WebHostSession& operator=(const WebHostSession&) = delete;

  template <class Message>
  void Send(const Message& message) {
    channel_.Send(static_cast<std::uint32_t>(Message::kKind), EncodeMessage(message));
  }
  // A new id for a question; onAnswer gets the answer's payload, or
  // onTimeout runs when none comes within kAnswerTimeoutMs or the channel
  // closes first. Exactly one of them runs.
  std::uint32_t Ask(AnswerHandler onAnswer, std::function<void()> onTimeout);
  std::uint32_t NewDownloadId() { return ++lastDownloadId_; }

 private:
  struct Question;

  void OnFrame(Frame& frame);
  void OnClosed();
  bool Answer(std::uint32_t request, std::string_view payload);
  // Refuses the questions whose time is up, and waits for the next.
  void OnQuestionTimer();
  HostedView* View(std::uint32_t controller);

  // The plug-in's messages, one handler a kind.
  void On(const webhost::Ping& ping);
  void On(const webhost::CreateEnvironment& create);
  void On(const webhost::CreateController& create);
  void On(const webhost::CloseController& close);
  void On(const webhost::ShowFileDialog& shown);
  void On(const webhost::PostKeyDown& key);
  void On(const webhost::OpenWebAddress& address);
  // Calls on one view, once it is found.
  static void On(HostedView& view, const webhost::SetVisible& call);
  static void On(HostedView& view, const webhost::SetBounds& call);
  static void On(HostedView& view, const webhost::SetTransparentBackground& call);
  static void On(HostedView& view, const webhost::MoveFocus& call);
  static void On(HostedView& view, const webhost::ApplySettings& call);
  static void On(HostedView& view, const webhost::AddStartScript& call);
  void On(HostedView& view, const webhost::ExecuteScript& call);
  static void On(HostedView& view, const webhost::Navigate& call);
  static void On(HostedView& view, const webhost::NavigateToString& call);
  static void On(HostedView& view, const webhost::MapHostToFolder& call);

  UiScheduler& scheduler_;
  WebHostServer& server_;
  FrameChannel channel_;
  bool greeted_ = false;
  std::string userDataFolder_;
  std::map<std::uint32_t, std::unique_ptr<HostedView>> views_;
  // Asked for and not yet made.
  std::set<std::uint32_t> pendingViews_;
  std::map<std::uint32_t, Question> questions_;
  DescriptorTimer questionTimer_;
  std::uint32_t lastRequestId_ = 0;
  std::uint32_t lastDownloadId_ = 0;
  Lifetime life_;
};

}  // namespace platform
