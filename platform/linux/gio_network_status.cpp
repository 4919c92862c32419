/*
 * Asks GIO's shared default monitor, which is not ours to release.
 */
#include "platform/linux/gio_network_status.h"

#include <gio/gio.h>

namespace platform {

bool GioNetworkStatus::IsConnected() const {
  return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

}  // namespace platform
