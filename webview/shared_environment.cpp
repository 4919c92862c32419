/*
 * Stores the outcome of an environment creation, then runs the controller creations that depended
 * on it, the starter's first.
 */
#include "webview/shared_environment.h"

#include "webview/web_view2_host.h"

namespace plugkit {

void SharedEnvironment::QueuedControllerCreation::operator()() const {
  // host is a raw pointer, so the watcher is asked before it is touched.
  if (life.Alive()) {
    host->CreateController();
  }
}

SharedEnvironment& SharedEnvironment::OfModule() {
  static SharedEnvironment shared;
  return shared;
}

void SharedEnvironment::OnEnvironmentCreated(std::shared_ptr<platform::WebEnvironment> created,
                                             const QueuedControllerCreation& creator) {
  environment = std::move(created);
  // Settled before any creation runs, so each finds the final state.
  creating = false;
  creator();
  // Taken out whole, so the shared list is empty while they run.
  std::vector<QueuedControllerCreation> queued;
  queued.swap(waiting);
  for (const QueuedControllerCreation& creation : queued) {
    creation();
  }
}

}  // namespace plugkit
