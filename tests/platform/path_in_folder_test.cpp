// A file name joined to its folder with exactly one separator.
#include "platform/path_in_folder.h"

#include <gtest/gtest.h>

namespace {

// All separators at the folder's end count as one, and a folder made of nothing else stays the
// root. An empty folder gives an empty path, not "/shot.png", so a missing folder never turns into
// a file in the root.
TEST(PathInFolderTest, JoinsWithOneSeparatorWhateverTheFolderEndsWith) {
  const struct {
    const char* folder;
    const char* name;
    const char* path;
  } cases[] = {
      {"/tmp", "shot.png", "/tmp/shot.png"},
      {"/run/user/1000/t/", "shot.png", "/run/user/1000/t/shot.png"},
      {"/run/user/1000/t//", "shot.png", "/run/user/1000/t/shot.png"},
      {"/", "shot.png", "/shot.png"},
      {"//", "shot.png", "/shot.png"},
      {"relative/", "name", "relative/name"},
      {".", ".partial-XXXXXX", "./.partial-XXXXXX"},
      {"", "shot.png", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::PathInFolder(c.folder, c.name), c.path) << c.folder;
}

}  // namespace
