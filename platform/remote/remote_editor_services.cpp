#include "platform/remote/remote_editor_services.h"

namespace platform {

RemoteEditorServices::RemoteEditorServices(UiScheduler& scheduler, WebHostProcess& process, WebHostLink::Timing timing)
    : link_(std::make_shared<WebHostLink>(scheduler, process, timing)),
      engine_(link_),
      dialogs_(link_, [this] { return engine_.LastParentWindow(); }),
      keys_(link_),
      shell_(link_),
      metrics_(link_) {}

// What the instance made keeps the link, which from now on reaches nothing
// and leaves the scheduler alone.
RemoteEditorServices::~RemoteEditorServices() { link_->Shutdown(); }

}  // namespace platform
