// A plug-in module in miniature: it starts its editor helper (beside it)
// and keeps a channel open, and ends the helper when it is unloaded.
#include <sys/types.h>

#include "platform/remote/webhost_process.h"

extern "C" __attribute__((visibility("default"))) pid_t ProbeStartHelper() {
  static const int channel = platform::WebHostProcess::OfModule().OpenChannel();
  return channel >= 0 ? platform::WebHostProcess::OfModule().HelperPid() : 0;
}
