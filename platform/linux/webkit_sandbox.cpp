/*
 * Finds out by running a trivial command under bwrap and looking at how it ended.
 */
#include "platform/linux/webkit_sandbox.h"

#include <glib.h>

namespace platform {

bool WebKitSandboxCanStart() {
  // A static, so the blocking spawn happens on the first call and later calls reuse its answer.
  static const bool canStart = [] {
    gchar* argv[] = {const_cast<gchar*>("bwrap"), const_cast<gchar*>("--ro-bind"), const_cast<gchar*>("/"),
                     const_cast<gchar*>("/"),     const_cast<gchar*>("true"),      nullptr};
    gint status = 0;
    const gboolean ran = g_spawn_sync(
        nullptr, argv, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    // Without a started process, status says nothing.
    return ran && g_spawn_check_wait_status(status, nullptr);
  }();
  return canStart;
}

}  // namespace platform
