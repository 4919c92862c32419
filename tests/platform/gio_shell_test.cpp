/*
 * Checks which web addresses and file paths may be opened. The shell's own open calls get only
 * input they must turn down, so running these tests starts no browser or viewer; accepted
 * addresses go to IsOpenableWebAddress alone.
 */
#include "platform/linux/gio_shell.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(GioShell, OpensOnlyHttpAndHttpsAddressesWithAHost) {
  const std::pair<const char*, bool> cases[] = {
      {"https://maker.example/instruments", true},
      {"http://maker.example:8080/a?b=c#d", true},
      {"HTTPS://Maker.Example/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"orrinvale://app/index.html", false},
      {"mailto:someone@maker.example", false},
      {"https:///no-host", false},
      {"https://exa mple.com/", false},
      {"/usr/bin/xterm", false},
      {"-e sh", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& [uri, openable] : cases) {
    EXPECT_EQ(IsOpenableWebAddress(uri), openable) << (uri ? uri : "(null)");
  }
  GioShell shell;
  EXPECT_FALSE(shell.OpenWebAddress("file:///etc/passwd"));
}

}  // namespace
}  // namespace platform

TEST(GioShell, OpensOnlyRegularFilesGivenByAbsolutePath) {
  platform::GioShell shell;
  EXPECT_FALSE(shell.OpenLocalFile(nullptr));
  EXPECT_FALSE(shell.OpenLocalFile("relative.png"));
  EXPECT_FALSE(shell.OpenLocalFile("/nonexistent/shot.png"));
  // An absolute path that exists, but names a folder and not a regular file.
  EXPECT_FALSE(shell.OpenLocalFile("/"));
}
