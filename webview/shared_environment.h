#pragma once

#include <memory>
#include <vector>

#include "platform/lifetime.h"
#include "platform/web_engine.h"

namespace plugkit {

class WebView2Host;

// The browser environment of one module, shared by the web views of all its
// plug-in objects, and the creations waiting while it is being made. UI
// thread only.
class SharedEnvironment {
 public:
  // A controller creation that waits for the environment. It does nothing
  // when its host is gone by then.
  struct QueuedControllerCreation {
    WebView2Host* host;
    platform::Lifetime::Watcher life;
    void operator()() const;
  };

  // The one of this module, kept until the module is unloaded.
  static SharedEnvironment& OfModule();

  // Keeps environment (none when its creation failed), then creates the
  // controller of the host that started the creation and those of the
  // waiting list, in the order they were queued.
  void OnEnvironmentCreated(std::shared_ptr<platform::WebEnvironment> created,
                            const QueuedControllerCreation& creator);

  std::shared_ptr<platform::WebEnvironment> environment;
  // A creation has started and its completion has not yet run.
  bool creating = false;
  std::vector<QueuedControllerCreation> waiting;
};

}  // namespace plugkit
