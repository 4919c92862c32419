// Whole-file reads and replacing writes against real files in a folder of
// the test's own.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folder_fixture.h"

namespace {

namespace fs = std::filesystem;

class FileIoTest : public testsupport::FolderFixture {
 protected:
  FileIoTest() : FolderFixture("file-io-") {}

  // Iteration has no set order and does not descend into subfolders, so a test that expects
  // several names sorts them first. A temporary file left beside a target appears here as an extra
  // entry.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(FileIoTest, ReadsAWholeRegularFileUpToItsCap) {
  // The explicit length keeps the NUL and what follows it; built from the literal alone, the
  // string would end after "ab".
  Put("a.bin", std::string("ab\0cd", 5));
  std::vector<std::uint8_t> bytes;
  // Five bytes against a cap of 5: the cap itself is still allowed. The six-byte file in the next
  // test is the first size refused.
  ASSERT_TRUE(platform::ReadRegularFile(PathOf("a.bin"), 5, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("ab\0cd", 5));

  Put("empty", "");
  // The vector still holds the five bytes read above, so an empty result shows that a read
  // replaces the old content and does not append to it.
  ASSERT_TRUE(platform::ReadRegularFile(PathOf("empty"), 5, bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileIoTest, RefusesWhatIsNotAWholeRegularFileWithinItsCap) {
  Put("six", "123456");
  fs::create_directory(folder / "sub");
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  // A pipe with no writer would block an ordinary open for ever.
  const std::pair<std::string, std::string> refused[] = {
      {PathOf("six"), "The file is larger than 5 bytes"},
      {PathOf("missing"), "No such file or directory"},
      {PathOf("sub"), "It is not a regular file"},
      {PathOf("fifo"), "It is not a regular file"},
      {"/dev/zero", "It is not a regular file"},
      {"", "No such file or directory"},
      {std::string("six\0x", 5), "No such file or directory"},
  };
  for (const auto& [path, reason] : refused) {
    // Filled beforehand, so that the check for emptiness proves a refused read clears the caller's
    // vector and leaves no stale bytes in it.
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    std::string failure;
    EXPECT_FALSE(platform::ReadRegularFile(path, 5, bytes, &failure)) << path;
    EXPECT_TRUE(bytes.empty()) << path;
    EXPECT_EQ(failure, reason) << path;
  }
}

TEST_F(FileIoTest, ReplacesAFileWholeAndKeepsItsPermissions) {
  // Longer than the replacement, so a write over the old bytes without truncation would leave a
  // visible tail.
  Put("settings", "old content that is longer");
  ASSERT_EQ(chmod(PathOf("settings").c_str(), 0640), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(PathOf("settings"), "new", 3));
  EXPECT_EQ(Content("settings"), "new");
  struct stat info;
  ASSERT_EQ(stat(PathOf("settings").c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and keeps the permission bits, among them set-id
  // and sticky.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"settings"});

  // A null pointer is accepted together with length 0, and the result is an existing, empty file.
  ASSERT_TRUE(platform::WriteFileReplacing(PathOf("fresh"), nullptr, 0));
  EXPECT_EQ(Content("fresh"), "");
}

TEST_F(FileIoTest, AFailedReplaceReportsFailureAndLeavesNothingBehind) {
  fs::create_directory(folder / "sub");
  Put("sub/keep", "x");
  const std::pair<std::string, std::string> failures[] = {
      {PathOf("missing/file"), "No such file or directory"},
      {PathOf("sub"), "Is a directory"},
      {PathOf("file/"), "Is a directory"},
      {"", "Invalid argument"},
  };
  // The trailing slash in "file/" asks for a directory, so the reason is the same as for "sub"
  // although nothing called "file" exists.
  for (const auto& [path, reason] : failures) {
    std::string failure;
    EXPECT_FALSE(platform::WriteFileReplacing(path, "abc", 3, &failure)) << path;
    EXPECT_EQ(failure, reason) << path;
  }
  EXPECT_EQ(Content("sub/keep"), "x");
  EXPECT_EQ(Names(), std::vector<std::string>{"sub"});

  // A folder the user may not write into.
  if (geteuid() != 0) {
    // Root is not held back by permission bits, hence the check of the user above. Mode 0500 still
    // lets the owner list and enter the folder but not create or rename entries in it.
    fs::create_directory(folder / "locked");
    Put("locked/file", "old");
    ASSERT_EQ(chmod(PathOf("locked").c_str(), 0500), 0);
    EXPECT_FALSE(platform::WriteFileReplacing(PathOf("locked/file"), "new", 3));
    // Write permission comes back because an ordinary user could not otherwise remove the file
    // from this folder.
    chmod(PathOf("locked").c_str(), 0700);
    EXPECT_EQ(Content("locked/file"), "old");
  }
}

// A file saved through a symbolic link (a project kept elsewhere, a
// settings file linked in) is replaced where it lives; the link stays.
TEST_F(FileIoTest, WritesThroughSymbolicLinksAndKeepsThem) {
  fs::create_directory(folder / "real");
  Put("real/song", "old");
  ASSERT_EQ(chmod(PathOf("real/song").c_str(), 0640), 0);
  fs::create_symlink("real/song", folder / "song");
  // Two hops: chain leads to song, and song to real/song. The second target is relative and
  // resolves against the folder holding the link, not against the working directory.
  fs::create_symlink(folder / "song", folder / "chain");

  ASSERT_TRUE(platform::WriteFileReplacing(PathOf("song"), "new", 3));
  EXPECT_TRUE(fs::is_symlink(folder / "song"));
  EXPECT_EQ(Content("real/song"), "new");
  struct stat info;
  ASSERT_EQ(stat(PathOf("real/song").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  ASSERT_TRUE(platform::WriteFileReplacing(PathOf("chain"), "newer", 5));
  EXPECT_TRUE(fs::is_symlink(folder / "chain"));
  EXPECT_TRUE(fs::is_symlink(folder / "song"));
  EXPECT_EQ(Content("real/song"), "newer");

  // A link to a file not there yet creates it.
  fs::create_symlink("real/fresh", folder / "dangling");
  // The link exists but its target does not, so the target's path has to come from the link
  // itself; the file must appear in "real", not in place of the link.
  ASSERT_TRUE(platform::WriteFileReplacing(PathOf("dangling"), "made", 4));
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
  EXPECT_EQ(Content("real/fresh"), "made");

  // The two links name each other, so following them reaches no file. The text expected below is
  // the system's message for ELOOP.
  fs::create_symlink("loop2", folder / "loop1");
  fs::create_symlink("loop1", folder / "loop2");
  std::string failure;
  EXPECT_FALSE(platform::WriteFileReplacing(PathOf("loop1"), "x", 1, &failure));
  EXPECT_EQ(failure, "Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(folder / "loop1"));

  // Both folders are listed in full, since a leftover temporary file could lie beside the link or
  // beside its target.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "real")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fresh", "song"}));
  names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"chain", "dangling", "loop1", "loop2", "real", "song"}));
}

// Run as root, a replacing write through a link to a device node would
// replace the device itself.
TEST_F(FileIoTest, APipeOrDeviceIsNeverReplacedWhetherNamedOrLinkedTo) {
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  // A device node of the test's own where the rights allow one; elsewhere
  // the system's, which this user cannot replace anyway.
  const bool ownDevice = mknod(PathOf("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const std::string device = ownDevice ? PathOf("null") : "/dev/null";
  // Stops before the first write if root could not make its own node: the target would then be the
  // system's /dev/null, which root is able to replace.
  ASSERT_TRUE(ownDevice || geteuid() != 0) << "root may make device nodes";
  fs::create_directory(folder / "sub");
  fs::create_symlink(folder / "fifo", folder / "to-fifo");
  fs::create_symlink(device, folder / "to-device");
  fs::create_symlink("to-fifo", folder / "chain-to-fifo");
  fs::create_symlink("sub", folder / "to-sub");
  const std::pair<std::string, std::string> refused[] = {
      {PathOf("fifo"), "It is not a regular file"},       {PathOf("to-fifo"), "It is not a regular file"},
      {PathOf("chain-to-fifo"), "It is not a regular file"}, {PathOf("to-device"), "It is not a regular file"},
      {PathOf("to-sub"), "Is a directory"},
  };
  // The links are followed before the type is judged: to-sub gives the reason for a directory, and
  // chain-to-fifo, two links away from the pipe, the same reason as the pipe.
  for (const auto& [path, reason] : refused) {
    std::string failure;
    EXPECT_FALSE(platform::WriteFileReplacing(path, "abc", 3, &failure)) << path;
    EXPECT_EQ(failure, reason) << path;
  }
  EXPECT_EQ(fs::status(folder / "fifo").type(), fs::file_type::fifo);
  // Had the node been replaced by the three bytes, its type would now be a regular file.
  EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
  EXPECT_TRUE(fs::is_symlink(folder / "to-fifo"));
  EXPECT_TRUE(fs::is_symlink(folder / "to-device"));
  EXPECT_TRUE(fs::is_empty(folder / "sub"));
  // Searches for the marker of a temporary name and does not compare the whole list, because
  // "null" is in the folder only when mknod succeeded.
  for (const std::string& name : Names()) EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
}

TEST_F(FileIoTest, CreatesAFolderWithEveryMissingParent) {
  EXPECT_TRUE(platform::CreateFolderWithParents(PathOf("a/b/c")));
  EXPECT_TRUE(fs::is_directory(folder / "a/b/c"));
  // A folder that is already there counts as success, so callers need not check first.
  EXPECT_TRUE(platform::CreateFolderWithParents(PathOf("a/b/c")));
  Put("plain", "");
  // An existing plain file is a failure both as the folder itself and as a parent on the way to
  // it.
  EXPECT_FALSE(platform::CreateFolderWithParents(PathOf("plain")));
  EXPECT_FALSE(platform::CreateFolderWithParents(PathOf("plain/below")));
  EXPECT_FALSE(platform::CreateFolderWithParents(""));
}

}  // namespace

namespace {

// Unlike WriteFileReplacing, which writes through a link to its target, WriteNewPrivateFile
// refuses a path that is a link, even when the target is an ordinary file.
TEST_F(FileIoTest, ANewPrivateFileIsMadeExclusivelyAndNeverThroughALink) {
  ASSERT_TRUE(platform::WriteNewPrivateFile(PathOf("shot.png"), "first", 5));
  // Owner read and write alone, that is 0600; the mask leaves set-id and sticky bits out of the
  // comparison.
  EXPECT_EQ(std::filesystem::status(PathOf("shot.png")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(platform::WriteNewPrivateFile(PathOf("shot.png"), "second", 6)) << "the user's own file is replaced";
  EXPECT_EQ(Content("shot.png"), "second");

  Put("victim", "keep");
  std::filesystem::create_symlink(PathOf("victim"), PathOf("planted.png"));
  EXPECT_FALSE(platform::WriteNewPrivateFile(PathOf("planted.png"), "x", 1));
  // Both ends are checked: the target keeps its content, and the link has not been swapped for a
  // new file.
  EXPECT_EQ(Content("victim"), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("planted.png")));
  // A missing parent folder is a failure; it is not created on the way.
  EXPECT_FALSE(platform::WriteNewPrivateFile(PathOf("missing/shot.png"), "x", 1));
}

}  // namespace
