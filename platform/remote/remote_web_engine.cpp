/*
 * Makes the browser environment and its controllers through the helper. The engine creates an
 * environment object, whose Start sends the request and keeps ready_ for the answer;
 * CreateController does the same per controller, with pending_ keyed by id. Both go through
 * OnHelper first, so on each connection the environment is asked for before its controllers.
 * Losing the link answers whatever waits with false or null.
 */
#include "platform/remote/remote_web_engine.h"

#include <utility>
#include <vector>

namespace platform {

namespace wh = webhost;

RemoteWebEnvironment::RemoteWebEnvironment(std::shared_ptr<WebHostLink> link, std::string userDataFolder,
                                           std::shared_ptr<NativeWindow> lastParentWindow)
    : link_(std::move(link)), userDataFolder_(std::move(userDataFolder)), lastParentWindow_(std::move(lastParentWindow)) {
  link_->AddReceiver(this);
}

RemoteWebEnvironment::~RemoteWebEnvironment() { link_->RemoveReceiver(this); }

bool RemoteWebEnvironment::OnHelper() {
  if (!link_->Connect()) {
    return false;
  }
  // Asked once per connection: after asking on 1, a reconnection as 2 asks again, and further
  // controllers on 2 do not.
  if (askedOnConnection_ != link_->Connection()) {
    askedOnConnection_ = link_->Connection();
    link_->Send(wh::CreateEnvironment{userDataFolder_});
  }
  return true;
}

bool RemoteWebEnvironment::Start(std::function<void(bool made)> ready) {
  // On failure ready is dropped uncalled, and with it the environment that CreateEnvironment's
  // callback holds.
  if (!OnHelper()) {
    return false;
  }
  ready_ = std::move(ready);
  return true;
}

void RemoteWebEnvironment::CreateController(NativeWindow parentWindow, ControllerCompletion completion) {
  *lastParentWindow_ = parentWindow;
  if (!OnHelper()) {
    // Later, as every completion; not at all once this environment is gone.
    link_->Scheduler().Post([self = weak_from_this(), completion = std::move(completion)] {
      if (self.lock()) completion(nullptr);
    });
    return;
  }
  const std::uint32_t id = link_->NewId();
  // The controller is built before the helper answers, so it already receives messages when the
  // view comes into being.
  pending_.emplace(id, PendingController{std::make_unique<RemoteWebController>(link_, id, parentWindow), std::move(completion)});
  link_->Send(wh::CreateController{id, parentWindow});
}

void RemoteWebEnvironment::OnMessage(wh::Kind kind, std::string_view payload) {
  if (kind == wh::Kind::kEnvironmentCreated) {
    const auto created = DecodeMessage<wh::EnvironmentCreated>(payload);
    // After a reconnection no ready_ is waiting, and the answer is ignored.
    if (created && ready_) {
      // ready_ holds a reference to this very environment; moving it out ends that cycle.
      // Afterwards the environment lives only if the completion's receiver kept it.
      const auto ready = std::move(ready_);
      ready_ = nullptr;
      ready(created->created);
    }
  } else if (kind == wh::Kind::kControllerCreated) {
    const auto created = DecodeMessage<wh::ControllerCreated>(payload);
    const auto found = created ? pending_.find(created->controller) : pending_.end();
    if (found == pending_.end()) {
      return;
    }
    // If the helper made no view, the completion gets null and the controller built ahead is
    // destroyed with pending.
    PendingController pending = std::move(found->second);
    pending_.erase(found);
    pending.completion(created->created ? std::move(pending.controller) : nullptr);
  }
}

void RemoteWebEnvironment::OnLinkLost() {
  // Whatever was waiting for the helper gets nothing.
  std::map<std::uint32_t, PendingController> pending;
  // A completion may ask for a new controller at once; that one lands in the emptied pending_ and
  // is not failed here.
  pending.swap(pending_);
  // Stays in scope to the end of the function, so the environment it holds survives the loop
  // below.
  const auto ready = std::move(ready_);
  ready_ = nullptr;
  if (ready) {
    ready(false);
  }
  for (auto& [id, waiting] : pending) {
    waiting.completion(nullptr);
  }
}

RemoteWebEngine::RemoteWebEngine(std::shared_ptr<WebHostLink> link) : link_(std::move(link)) {}

bool RemoteWebEngine::CreateEnvironment(const std::string& userDataFolder, EnvironmentCompletion completion) {
  // Shares lastParentWindow_ with the engine, which is how LastParentWindow() learns of the newest
  // controller's window.
  auto environment = std::make_shared<RemoteWebEnvironment>(link_, userDataFolder, lastParentWindow_);
  // The environment is kept by its own completion until that has run.
  return environment->Start([environment, completion = std::move(completion)](bool made) {
    completion(made ? environment : nullptr);
  });
}

}  // namespace platform
