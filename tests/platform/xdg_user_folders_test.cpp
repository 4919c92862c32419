// The XDG places, under the private HOME and XDG folders that tools/test-env
// gives every test.
#include "platform/linux/xdg_user_folders.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Puts the changed variables back after each test, since the environment belongs to the whole
// process and later tests read it too.
class XdgUserFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* dataHome = g_getenv("XDG_DATA_HOME");
    // g_getenv returns null for an unset variable, which a std::string cannot be built from.
    savedDataHome = dataHome ? dataHome : "";
  }
  void TearDown() override {
    g_setenv("XDG_DATA_HOME", savedDataHome.c_str(), TRUE);
    g_unsetenv("XDG_DESKTOP_DIR");
  }

  std::string savedDataHome;
  platform::XdgUserFolders folders;
};

TEST_F(XdgUserFoldersTest, LocalAppDataFollowsXdgDataHomeWhenItIsAbsolute) {
  const std::string home = g_get_home_dir();
  // Slashes at the end are dropped. A relative value counts as if the variable were unset and
  // gives the default below the home folder.
  g_setenv("XDG_DATA_HOME", "/srv/data//", TRUE);
  EXPECT_EQ(folders.LocalAppData(), "/srv/data");
  g_setenv("XDG_DATA_HOME", "relative/data", TRUE);
  EXPECT_EQ(folders.LocalAppData(), home + "/.local/share");
  g_unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(folders.LocalAppData(), home + "/.local/share");
}

TEST_F(XdgUserFoldersTest, TheDesktopComesFromXdgDesktopDirFirst) {
  g_setenv("XDG_DESKTOP_DIR", "/srv/desk/", TRUE);
  EXPECT_EQ(folders.Desktop(), "/srv/desk");
  g_setenv("XDG_DESKTOP_DIR", "relative/desktop", TRUE);
  EXPECT_NE(folders.Desktop(), "relative/desktop") << "only an absolute folder counts";
  g_unsetenv("XDG_DESKTOP_DIR");
  // Without the variable, the answer has to agree with GLib's own lookup.
  EXPECT_EQ(folders.Desktop(), std::string(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)));
}

TEST_F(XdgUserFoldersTest, WebDataLivesInTheCacheAndTheProgramIsNamedByItsFile) {
  EXPECT_EQ(folders.WebDataBase(), g_get_user_cache_dir());
  // The name of this test's executable, so renaming the build target means changing this text too.
  EXPECT_EQ(folders.ProgramFileName(), "platform_files_test");
}

}  // namespace
