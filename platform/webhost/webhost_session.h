#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>

#include "platform/native_window.h"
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
  HostedView* View(std::uint32_t controller);
  void CreateView(std::uint32_t controller, NativeWindow parentWindow);
  void ShowFileDialog(const webhost::ShowFileDialog& request);
  static gboolean OnQuestionTimeout(gpointer question);

  UiScheduler& scheduler_;
  WebHostServer& server_;
  FrameChannel channel_;
  bool greeted_ = false;
  std::string userDataFolder_;
  bool environmentAsked_ = false;
  std::map<std::uint32_t, std::unique_ptr<HostedView>> views_;
  // Asked for and not yet made.
  std::set<std::uint32_t> pendingViews_;
  std::map<std::uint32_t, std::unique_ptr<Question>> questions_;
  std::uint32_t lastRequestId_ = 0;
  std::uint32_t lastDownloadId_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
