#include "platform/linux/webkit_web_engine.h"

#include <glib.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Without a display GTK cannot start: the engine says so at once and the
// process goes on (gtk_init would end it).
TEST(WebKitWebEngine, FailsAtOnceWithoutADisplay) {
  g_unsetenv("DISPLAY");
  g_unsetenv("WAYLAND_DISPLAY");
  WebKitWebEngine engine;
  bool completed = false;
  EXPECT_FALSE(engine.CreateEnvironment("", [&](std::shared_ptr<WebEnvironment>) { completed = true; }));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace platform
