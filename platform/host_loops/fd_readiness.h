#pragma once

namespace platform {

// The UiScheduler events fd is ready for now, among wanted (errors and
// hang-ups always count); 0 when none.
unsigned ReadyFdEvents(int fd, unsigned wanted);

}  // namespace platform
