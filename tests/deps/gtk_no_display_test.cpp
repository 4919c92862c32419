// Without a display gtk_init_check reports failure and returns: gtk_init
// would end the process.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

TEST(Gtk, InitCheckFailsCleanlyWithoutADisplay)
{
    g_unsetenv("DISPLAY");
    g_unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(gtk_init_check(nullptr, nullptr));
    EXPECT_EQ(gdk_display_get_default(), nullptr);
}
