/*
 * Checks which request paths OpenFileBelowFolder opens and which it refuses, against a real folder
 * tree. Every test gets a fresh temporary root, where SetUp builds a page folder with plain files,
 * symbolic links and a FIFO, plus one file outside it. Served turns the returned descriptor into
 * the file's text or the word "refused", so a whole case fits in one pair of strings.
 */
#include "platform/linux/webkit_page_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temporary_folder.h"

namespace platform {
namespace {

// site/ holds the page folder; secret.txt lies beside it, outside.
class PageFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    folder = root + "/site";
    std::filesystem::create_directories(folder + "/css");
    Write(folder + "/index.html", "<p>page</p>");
    Write(folder + "/css/look.css", "p{}");
    Write(folder + "/a b.txt", "spaced");
    Write(root + "/secret.txt", "secret");
    std::filesystem::create_symlink("../secret.txt", folder + "/escape.txt");
    std::filesystem::create_symlink(root + "/secret.txt", folder + "/absolute.txt");
    std::filesystem::create_symlink("index.html", folder + "/inside.html");
    // This link leads out to root, which itself holds the page folder. So /up/secret.txt ends
    // outside and is refused, while /up/site/index.html comes back inside and is served: where the
    // path ends decides, not the links on the way.
    std::filesystem::create_directory_symlink(root, folder + "/up");
    ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  }

  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  // The contents served for path, or "refused".
  std::string Served(const std::string& servedFolder, const std::string& path) {
    const int fd = OpenFileBelowFolder(servedFolder, path);
    if (fd < 0) {
      return "refused";
    }
    // The fixture files are all far shorter than 64 bytes, so one read returns the whole content.
    // A longer one would be cut off here.
    char buffer[64] = {};
    const ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
  }

  testsupport::TemporaryFolder temporary{"pages."};
  // Initialised from temporary, so it must stay declared after it.
  const std::string root{temporary.Path()};
  std::string folder;
};

TEST_F(PageFolderTest, ServesRegularFilesBelowTheFolderAndNothingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "<p>page</p>"},
      {"/css/look.css", "p{}"},
      {"/css//look.css", "p{}"},
      {"/a%20b.txt", "spaced"},
      {"/inside.html", "<p>page</p>"},
      {"/../secret.txt", "refused"},
      {"/css/../../secret.txt", "refused"},
      {"/%2e%2e/secret.txt", "refused"},
      {"/%2E%2E/secret.txt", "refused"},
      {"/..%2Fsecret.txt", "refused"},
      {"/css%2F..%2F..%2Fsecret.txt", "refused"},
      {"/./index.html", "refused"},
      {"/index.html%00.png", "refused"},
      {"/escape.txt", "refused"},
      {"/absolute.txt", "refused"},
      {"/up/secret.txt", "refused"},
      {"/up/site/index.html", "<p>page</p>"},
      {"/css", "refused"},
      {"/", "refused"},
      {"/pipe", "refused"},
      {"/missing.html", "refused"},
      {"index.html", "refused"},
      {"", "refused"},
  };
  for (const auto& [path, served] : cases) {
    EXPECT_EQ(Served(folder, path), served) << path;
  }
}

TEST_F(PageFolderTest, AnEmptyOrMissingFolderServesNothing) {
  EXPECT_EQ(Served("", "/index.html"), "refused");
  EXPECT_EQ(Served(root + "/none", "/index.html"), "refused");
  // A slash at the end of the folder's own name makes no difference.
  EXPECT_EQ(Served(folder + "/", "/index.html"), "<p>page</p>");
}

}  // namespace
}  // namespace platform
