#include "platform/linux/xdg_web_folders.h"

#include <glib.h>

#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Run through tools/test-env: HOME and the XDG folders are the test's own.
TEST(XdgWebFolders, FollowTheXdgPlacesOfTheUser) {
  XdgWebFolders folders;
  EXPECT_EQ(folders.WebDataBase(), g_get_user_cache_dir());
  EXPECT_EQ(folders.ProgramFileName(), "xdg_web_folders_test");

  g_setenv("XDG_DESKTOP_DIR", "/tmp/chosen desktop/", TRUE);
  EXPECT_EQ(folders.Desktop(), "/tmp/chosen desktop");
  g_setenv("XDG_DESKTOP_DIR", "relative/desktop", TRUE);
  EXPECT_NE(folders.Desktop(), "relative/desktop") << "only an absolute folder counts";
  g_unsetenv("XDG_DESKTOP_DIR");
  EXPECT_EQ(folders.Desktop(), std::string(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)));
}

}  // namespace
}  // namespace platform
