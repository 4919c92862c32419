#pragma once

#include "platform/shell.h"

namespace platform {

// Whether uri is an absolute http or https address with a host, the only
// kind the shell opens.
bool IsOpenableWebAddress(const char* uri);

// Opens addresses with the desktop's default handler through GIO: the
// address is the handler's one argument, no command line is built.
class GioShell final : public Shell {
 public:
  bool OpenWebAddress(const char* uri) override;
  bool OpenLocalFile(const char* path) override;
};

}  // namespace platform
