#include "platform/webhost/webhost_session.h"

#include <optional>
#include <utility>

#include "platform/linux/gio_shell.h"
#include "platform/linux/gtk_file_dialog.h"
#include "platform/linux/x11_key_poster.h"
#include "platform/webhost/hosted_view.h"
#include "platform/webhost/webhost_server.h"

namespace platform {

namespace wh = webhost;

struct WebHostSession::Question {
  WebHostSession* session;
  std::uint32_t id;
  guint timer = 0;
  AnswerHandler onAnswer;
  std::function<void()> onTimeout;
};

WebHostSession::WebHostSession(int fd, UiScheduler& scheduler, WebHostServer& server)
    : scheduler_(scheduler),
      server_(server),
      channel_(fd, scheduler, {[this](Frame& frame) { OnFrame(frame); }, [this](FrameChannel::CloseReason) { OnClosed(); }}) {
  if (!channel_.IsOpen()) {
    server_.SessionEnded(this);
  }
}

WebHostSession::~WebHostSession() {
  *alive_ = false;
  views_.clear();
  // What still waits for an answer now counts as refused.
  std::map<std::uint32_t, std::unique_ptr<Question>> questions;
  questions.swap(questions_);
  for (auto& [id, question] : questions) {
    g_source_remove(question->timer);
    question->onTimeout();
  }
}

std::uint32_t WebHostSession::Ask(AnswerHandler onAnswer, std::function<void()> onTimeout) {
  const std::uint32_t id = ++lastRequestId_;
  auto question = std::make_unique<Question>(Question{this, id, 0, std::move(onAnswer), std::move(onTimeout)});
  question->timer = g_timeout_add(kAnswerTimeoutMs, &WebHostSession::OnQuestionTimeout, question.get());
  questions_.emplace(id, std::move(question));
  return id;
}

gboolean WebHostSession::OnQuestionTimeout(gpointer data) {
  auto* question = static_cast<Question*>(data);
  WebHostSession* session = question->session;
  const auto found = session->questions_.find(question->id);
  std::unique_ptr<Question> expired = std::move(found->second);
  session->questions_.erase(found);
  expired->onTimeout();
  return G_SOURCE_REMOVE;
}

bool WebHostSession::Answer(std::uint32_t request, std::string_view payload) {
  const auto found = questions_.find(request);
  if (found == questions_.end()) {
    return false;  // too late: already refused
  }
  std::unique_ptr<Question> answered = std::move(found->second);
  questions_.erase(found);
  g_source_remove(answered->timer);
  answered->onAnswer(payload);
  return true;
}

void WebHostSession::OnClosed() {
  views_.clear();
  server_.SessionEnded(this);
}

HostedView* WebHostSession::View(std::uint32_t controller) {
  const auto found = views_.find(controller);
  return found == views_.end() ? nullptr : found->second.get();
}

namespace {

// The request id that starts every answer.
std::optional<std::uint32_t> RequestOf(std::string_view payload) {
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
  switch (kind) {
    case wh::Kind::kPing:
      if (const auto ping = DecodeMessage<wh::Ping>(payload)) Send(wh::Pong{ping->sequence});
      break;
    case wh::Kind::kCreateEnvironment:
      if (const auto create = DecodeMessage<wh::CreateEnvironment>(payload)) {
        userDataFolder_ = create->userDataFolder;
        server_.WithEnvironment(userDataFolder_, [this, alive = std::weak_ptr<bool>(alive_)](std::shared_ptr<WebEnvironment> made) {
          if (alive.lock()) Send(wh::EnvironmentCreated{made != nullptr});
        });
      }
      break;
    case wh::Kind::kCreateController:
      if (const auto create = DecodeMessage<wh::CreateController>(payload)) {
        CreateView(create->controller, static_cast<NativeWindow>(create->parentWindow));
      }
      break;
    case wh::Kind::kCloseController:
      if (const auto close = DecodeMessage<wh::CloseController>(payload)) {
        pendingViews_.erase(close->controller);
        views_.erase(close->controller);
      }
      break;
    case wh::Kind::kSetVisible:
      if (const auto call = DecodeMessage<wh::SetVisible>(payload); call && View(call->controller)) {
        View(call->controller)->SetVisible(call->visible);
      }
      break;
    case wh::Kind::kSetBounds:
      if (const auto call = DecodeMessage<wh::SetBounds>(payload); call && View(call->controller)) {
        View(call->controller)->SetBounds(*call);
      }
      break;
    case wh::Kind::kSetTransparentBackground:
      if (const auto call = DecodeMessage<wh::SetTransparentBackground>(payload); call && View(call->controller)) {
        View(call->controller)->Controller().SetTransparentBackground();
      }
      break;
    case wh::Kind::kMoveFocus:
      if (const auto call = DecodeMessage<wh::MoveFocus>(payload); call && View(call->controller)) {
        View(call->controller)->Controller().MoveFocus();
      }
      break;
    case wh::Kind::kApplySettings:
      if (const auto call = DecodeMessage<wh::ApplySettings>(payload); call && View(call->controller)) {
        View(call->controller)->Controller().ApplySettings(WebViewSettings{call->scriptEnabled, call->defaultScriptDialogsEnabled,
                                                                           call->webMessagesEnabled, call->defaultContextMenusEnabled,
                                                                           call->devToolsEnabled});
      }
      break;
    case wh::Kind::kAddStartScript:
      if (const auto call = DecodeMessage<wh::AddStartScript>(payload); call && View(call->controller)) {
        View(call->controller)->Controller().AddScriptAtDocumentStart(call->script);
      }
      break;
    case wh::Kind::kExecuteScript:
      if (const auto call = DecodeMessage<wh::ExecuteScript>(payload); call && View(call->controller)) {
        WebView::ScriptCompletion completion;
        if (call->script != 0) {
          completion = [this, alive = std::weak_ptr<bool>(alive_), controller = call->controller,
                        script = call->script](const std::string& resultJson) {
            if (alive.lock()) Send(wh::ScriptDone{controller, script, resultJson});
          };
        }
        View(call->controller)->Controller().ExecuteScript(call->text, std::move(completion));
      }
      break;
    case wh::Kind::kNavigate:
      if (const auto call = DecodeMessage<wh::Navigate>(payload); call && View(call->controller)) {
        View(call->controller)->Controller().Navigate(call->uri);
      }
      break;
    case wh::Kind::kNavigateToString:
      if (const auto call = DecodeMessage<wh::NavigateToString>(payload); call && View(call->controller)) {
        View(call->controller)->Controller().NavigateToString(call->html);
      }
      break;
    case wh::Kind::kMapHostToFolder:
      if (const auto call = DecodeMessage<wh::MapHostToFolder>(payload); call && View(call->controller)) {
        View(call->controller)->Controller().MapHostToFolder(call->hostName, call->folder);
      }
      break;
    case wh::Kind::kNavigationDecided:
    case wh::Kind::kPermissionDecided:
    case wh::Kind::kDownloadDecided:
      if (const auto request = RequestOf(payload)) Answer(*request, payload);
      break;
    case wh::Kind::kShowFileDialog:
      if (const auto request = DecodeMessage<wh::ShowFileDialog>(payload)) ShowFileDialog(*request);
      break;
    case wh::Kind::kPostKeyDown:
      if (const auto key = DecodeMessage<wh::PostKeyDown>(payload)) {
        X11KeyPoster().PostKeyDown(static_cast<NativeWindow>(key->window), key->virtualKey);
      }
      break;
    case wh::Kind::kOpenWebAddress:
      if (const auto address = DecodeMessage<wh::OpenWebAddress>(payload)) GioShell().OpenWebAddress(address->uri.c_str());
      break;
    default:
      break;  // a kind this helper does not know
  }
}

void WebHostSession::CreateView(std::uint32_t controller, NativeWindow parentWindow) {
  pendingViews_.insert(controller);
  const std::weak_ptr<bool> alive = alive_;
  server_.WithEnvironment(userDataFolder_, [this, alive, controller, parentWindow](std::shared_ptr<WebEnvironment> environment) {
    if (!alive.lock()) return;
    if (!environment) {
      if (pendingViews_.erase(controller) != 0) Send(wh::ControllerCreated{controller, false});
      return;
    }
    environment->CreateController(parentWindow, [this, alive, controller, parentWindow](std::unique_ptr<WebController> made) {
      // Closed by the plug-in while it was being made: not wanted any more.
      if (!alive.lock() || pendingViews_.erase(controller) == 0) return;
      auto* webKit = dynamic_cast<WebKitWebController*>(made.get());
      if (!webKit) {
        Send(wh::ControllerCreated{controller, false});
        return;
      }
      made.release();
      views_[controller] =
          std::make_unique<HostedView>(*this, controller, std::unique_ptr<WebKitWebController>(webKit), parentWindow);
      Send(wh::ControllerCreated{controller, true});
    });
  });
}

void WebHostSession::ShowFileDialog(const wh::ShowFileDialog& shown) {
  FileDialogRequest request;
  request.save = shown.save;
  for (const wh::FileFilterRecord& filter : shown.filters) request.filters.push_back({filter.description, filter.patterns});
  request.initialFolder = shown.initialFolder;
  request.defaultExtension = shown.defaultExtension;
  const std::uint32_t dialog = shown.dialog;
  const bool opened = GtkFileDialog(&server_.Log(), static_cast<NativeWindow>(shown.transientFor))
                          .Show(request, [this, alive = std::weak_ptr<bool>(alive_), dialog](std::optional<std::string> path) {
                            if (alive.lock()) Send(wh::FileDialogClosed{dialog, path.has_value(), path.value_or("")});
                          });
  if (!opened) {
    Send(wh::FileDialogClosed{dialog, false, ""});
  }
}

}  // namespace platform
