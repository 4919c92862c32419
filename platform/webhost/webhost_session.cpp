#include "platform/webhost/webhost_session.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/gio_shell.h"
#include "platform/linux/gtk_file_dialog.h"
#include "platform/linux/x11_key_poster.h"
#include "platform/remote/message_dispatch.h"
#include "platform/webhost/hosted_view.h"
#include "platform/webhost/webhost_server.h"

namespace platform {

namespace wh = webhost;

struct WebHostSession::Question {
  long deadlineMs;
  AnswerHandler onAnswer;
  std::function<void()> onTimeout;
};

WebHostSession::WebHostSession(int fd, UiScheduler& scheduler, WebHostServer& server)
    : scheduler_(scheduler),
      server_(server),
      channel_(fd, scheduler, {[this](Frame& frame) { OnFrame(frame); }, [this](FrameChannel::CloseReason) { OnClosed(); }}),
      questionTimer_(scheduler_, [this] { OnQuestionTimer(); }) {
  if (!channel_.IsOpen()) {
    server_.SessionEnded(this);
  }
}

WebHostSession::~WebHostSession() {
  life_.End();
  views_.clear();
  questionTimer_.Close();
  // What still waits for an answer now counts as refused.
  std::map<std::uint32_t, Question> questions;
  questions.swap(questions_);
  for (auto& [id, question] : questions) {
    question.onTimeout();
  }
}

std::uint32_t WebHostSession::Ask(AnswerHandler onAnswer, std::function<void()> onTimeout) {
  const std::uint32_t id = ++lastRequestId_;
  // Every question waits as long: none is due before those already waiting.
  if (questions_.empty()) questionTimer_.Once(kAnswerTimeoutMs);
  questions_.emplace(id, Question{MonotonicNowMs() + kAnswerTimeoutMs, std::move(onAnswer), std::move(onTimeout)});
  return id;
}

void WebHostSession::OnQuestionTimer() {
  const long now = MonotonicNowMs();
  std::vector<Question> expired;
  long nextDeadlineMs = 0;
  for (auto found = questions_.begin(); found != questions_.end();) {
    if (found->second.deadlineMs <= now) {
      expired.push_back(std::move(found->second));
      found = questions_.erase(found);
      continue;
    }
    if (nextDeadlineMs == 0 || found->second.deadlineMs < nextDeadlineMs) nextDeadlineMs = found->second.deadlineMs;
    ++found;
  }
  if (nextDeadlineMs != 0) questionTimer_.Once(static_cast<int>(nextDeadlineMs - now));
  for (Question& question : expired) {
    question.onTimeout();
  }
}

bool WebHostSession::Answer(std::uint32_t request, std::string_view payload) {
  const auto found = questions_.find(request);
  if (found == questions_.end()) {
    return false;  // too late: already refused
  }
  Question answered = std::move(found->second);
  questions_.erase(found);
  answered.onAnswer(payload);
  return true;
}

// Views go at once, while the session itself lives until the server removes it. Questions still
// open are refused by their timers or by the destructor.
void WebHostSession::OnClosed() {
  views_.clear();
  server_.SessionEnded(this);
}

// Gives nullptr for an id that is unknown, closed or still being made. The pointer is good only
// until the view is closed or replaced.
HostedView* WebHostSession::View(std::uint32_t controller) {
  const auto found = views_.find(controller);
  return found == views_.end() ? nullptr : found->second.get();
}

namespace {

// The request id that starts every answer.
std::optional<std::uint32_t> RequestOf(std::string_view payload) {
  // Reads just the leading field, so one function serves all three kinds of answer. A payload too
  // short for the id gives nothing.
  std::uint32_t request = 0;
  MessageReader reader(payload);
  reader(request);
  return reader.Failed() ? std::nullopt : std::optional<std::uint32_t>(request);
}

}  // namespace

void WebHostSession::OnFrame(Frame& frame) {
  const auto kind = static_cast<wh::Kind>(frame.kind);
  const std::string_view payload = frame.payload;
  if (!greeted_) {
    const auto hello = kind == wh::Kind::kHello ? DecodeMessage<wh::Hello>(payload) : std::nullopt;
    if (!hello || hello->product != wh::kProduct || hello->version != wh::kProtocolVersion) {
      server_.Log().Write(LogLevel::Warning, "editor helper: a channel without the right hello is closed");
      channel_.Close();
      OnClosed();
      return;
    }
    greeted_ = true;
    Send(wh::Hello{wh::kProduct, wh::kProtocolVersion});
    return;
  }
  if (kind == wh::Kind::kNavigationDecided || kind == wh::Kind::kPermissionDecided ||
      kind == wh::Kind::kDownloadDecided) {
    if (const auto request = RequestOf(payload)) Answer(*request, payload);
    return;
  }
  const bool viewCall =
      DispatchMessage<wh::SetVisible, wh::SetBounds, wh::SetTransparentBackground, wh::MoveFocus, wh::ApplySettings,
                      wh::AddStartScript, wh::ExecuteScript, wh::Navigate, wh::NavigateToString, wh::MapHostToFolder>(
          kind, payload, [this](const auto& call) {
            if (HostedView* view = View(call.controller)) On(*view, call);
          });
  // A kind of neither list (a newer plug-in's) reaches nothing.
  if (!viewCall) {
    DispatchMessage<wh::Ping, wh::CreateEnvironment, wh::CreateController, wh::CloseController, wh::ShowFileDialog,
                    wh::PostKeyDown, wh::OpenWebAddress>(kind, payload,
                                                         [this](const auto& message) { this->On(message); });
  }
}

void WebHostSession::On(const wh::Ping& ping) { Send(wh::Pong{ping.sequence}); }

void WebHostSession::On(const wh::CreateEnvironment& create) {
  userDataFolder_ = create.userDataFolder;
  server_.WithEnvironment(userDataFolder_, [this, life = life_.Watch()](std::shared_ptr<WebKitWebEnvironment> made) {
    if (life.Alive()) Send(wh::EnvironmentCreated{made != nullptr});
  });
}

void WebHostSession::On(const wh::CreateController& create) {
  const std::uint32_t controller = create.controller;
  const auto parentWindow = static_cast<NativeWindow>(create.parentWindow);
  pendingViews_.insert(controller);
  server_.WithEnvironment(userDataFolder_, [this, life = life_.Watch(), controller,
                                            parentWindow](std::shared_ptr<WebKitWebEnvironment> environment) {
    if (!life.Alive()) return;
    if (!environment) {
      if (pendingViews_.erase(controller) != 0) Send(wh::ControllerCreated{controller, false});
      return;
    }
    environment->CreateWebKitController(
        parentWindow, [this, life, controller, parentWindow](std::unique_ptr<WebKitWebController> made) {
          // Closed by the plug-in while it was being made: not wanted any more.
          if (!life.Alive() || pendingViews_.erase(controller) == 0) return;
          if (!made) {
            Send(wh::ControllerCreated{controller, false});
            return;
          }
          views_[controller] = std::make_unique<HostedView>(*this, controller, std::move(made), parentWindow);
          Send(wh::ControllerCreated{controller, true});
        });
  });
}

void WebHostSession::On(const wh::CloseController& close) {
  pendingViews_.erase(close.controller);
  views_.erase(close.controller);
}

void WebHostSession::On(const wh::PostKeyDown& key) {
  X11KeyPoster().PostKeyDown(static_cast<NativeWindow>(key.window), key.virtualKey);
}

void WebHostSession::On(const wh::OpenWebAddress& address) { GioShell().OpenWebAddress(address.uri.c_str()); }

void WebHostSession::On(HostedView& view, const wh::SetVisible& call) { view.SetVisible(call.visible); }

void WebHostSession::On(HostedView& view, const wh::SetBounds& call) { view.SetBounds(call); }

void WebHostSession::On(HostedView& view, const wh::SetTransparentBackground&) {
  view.Controller().SetTransparentBackground();
}

void WebHostSession::On(HostedView& view, const wh::MoveFocus&) { view.Controller().MoveFocus(); }

void WebHostSession::On(HostedView& view, const wh::ApplySettings& call) {
  view.Controller().ApplySettings(WebViewSettings{call.scriptEnabled, call.defaultScriptDialogsEnabled,
                                                  call.webMessagesEnabled, call.defaultContextMenusEnabled,
                                                  call.devToolsEnabled});
}

void WebHostSession::On(HostedView& view, const wh::AddStartScript& call) {
  view.Controller().AddScriptAtDocumentStart(call.script);
}

void WebHostSession::On(HostedView& view, const wh::ExecuteScript& call) {
  WebView::ScriptCompletion completion;
  if (call.script != 0) {
    completion = [this, life = life_.Watch(), controller = call.controller,
                  script = call.script](const std::string& resultJson) {
      if (life.Alive()) Send(wh::ScriptDone{controller, script, resultJson});
    };
  }
  view.Controller().ExecuteScript(call.text, std::move(completion));
}

void WebHostSession::On(HostedView& view, const wh::Navigate& call) { view.Controller().Navigate(call.uri); }

void WebHostSession::On(HostedView& view, const wh::NavigateToString& call) {
  view.Controller().NavigateToString(call.html);
}

void WebHostSession::On(HostedView& view, const wh::MapHostToFolder& call) {
  view.Controller().MapHostToFolder(call.hostName, call.folder);
}

void WebHostSession::On(const wh::ShowFileDialog& shown) {
  FileDialogRequest request;
  request.save = shown.save;
  for (const wh::FileFilterRecord& filter : shown.filters) request.filters.push_back({filter.description, filter.patterns});
  request.initialFolder = shown.initialFolder;
  request.defaultExtension = shown.defaultExtension;
  const std::uint32_t dialog = shown.dialog;
  const bool opened = GtkFileDialog(&server_.Log(), static_cast<NativeWindow>(shown.transientFor))
                          .Show(request, [this, life = life_.Watch(), dialog](std::optional<std::string> path) {
                            if (life.Alive()) Send(wh::FileDialogClosed{dialog, path.has_value(), path.value_or("")});
                          });
  if (!opened) {
    Send(wh::FileDialogClosed{dialog, false, ""});
  }
}

}  // namespace platform
