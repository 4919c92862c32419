// Project files and "dialogdirs.txt" on disk, in a folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "synth/dialog_dirs.h"
#include "synth/product_data_folder.h"
#include "synth/project_file.h"
#include "tests/support/folder_fixture.h"

namespace {

namespace fs = std::filesystem;

// For the tests that touch the disk; those on paths and text alone use plain TEST.
class SynthFilesTest : public testsupport::FolderFixture {
 protected:
  SynthFilesTest() : FolderFixture("synth-files-") {}

  // A file of `size` bytes without writing them.
  void PutSized(const std::string& name, std::int64_t size) const {
    // truncate does not create a file, so an empty one is put there first. Growing it leaves a
    // hole that reads as zeros.
    Put(name, "");
    ASSERT_EQ(truncate(PathOf(name).c_str(), size), 0);
  }
};

TEST(DialogDirsTest, TheFileLivesInTheProductsFolder) {
  EXPECT_EQ(ProductDataFolder("/home/u/.local/share"), "/home/u/.local/share/Orrinvale");
  EXPECT_EQ(DialogDirsFilePath("/home/u/.local/share"), "/home/u/.local/share/Orrinvale/dialogdirs.txt");
  // Without a data folder there is no path at all, rather than one relative to the working
  // directory.
  EXPECT_EQ(DialogDirsFilePath(""), "");
  EXPECT_EQ(ProductDataFolder("/home/u/.local/share/"), "/home/u/.local/share/Orrinvale");
  EXPECT_EQ(DialogDirsFilePath("/home/u/.local/share//"), "/home/u/.local/share/Orrinvale/dialogdirs.txt");
}

TEST(DialogDirsTest, ParsesTheFirstTwoLinesWithoutTheirEndings) {
  struct Case {
    std::string text;
    const char* audio;
    const char* project;
  };
  // Position decides which folder a line is, so an empty first line still leaves the second as the
  // project folder. The last case gives its length of 20 because the text holds a NUL, where a
  // plain C string would end; it shows that a line is cut at a NUL or a carriage return in its
  // middle.
  const Case cases[] = {
      {"/m/a/\n/d/b/\n", "/m/a/", "/d/b/"},
      {"C:\\A\\\r\nD:\\B\\\r\n", "C:\\A\\", "D:\\B\\"},
      {"/m/a/\n", "/m/a/", ""},
      {"/m/a/", "/m/a/", ""},
      {"\n/d/b/\n", "", "/d/b/"},
      {"", "", ""},
      {"/m/a/\n/d/b/\n/third/\n", "/m/a/", "/d/b/"},
      {std::string("/m/a\0junk/\n/d/\rjunk\n", 20), "/m/a", "/d/"},
  };
  for (const Case& c : cases) {
    const DialogDirs dirs = ParseDialogDirs(c.text);
    EXPECT_EQ(dirs.audioFolder, c.audio) << c.text;
    EXPECT_EQ(dirs.projectFolder, c.project) << c.text;
  }
  // Folders on Linux may be far longer than a Windows path.
  const std::string deep = "/" + std::string(3000, 'd') + "/";
  // Checking the second folder shows that the 3002-character first line was consumed whole: a
  // leftover piece of it would turn up here instead.
  EXPECT_EQ(ParseDialogDirs(deep + "\n/d/\n").projectFolder, "/d/");
}

TEST(DialogDirsTest, WritesBothLinesAndDropsAFolderThatWouldBreakThem) {
  EXPECT_EQ(FormatDialogDirs({"/m/a/", "/d/b/"}), "/m/a/\n/d/b/\n");
  // Empty folders still take their lines, which keeps the second folder from being read as the
  // first.
  EXPECT_EQ(FormatDialogDirs({"", ""}), "\n\n");
  // A line break inside a folder would shift what follows, so that folder is written empty and the
  // other one is kept.
  EXPECT_EQ(FormatDialogDirs({"/m/two\nlines/", "/d/b/"}), "\n/d/b/\n");
  EXPECT_EQ(FormatDialogDirs({"/m/a/", "/d/\r/"}), "/m/a/\n\n");
}

TEST_F(SynthFilesTest, DialogDirsAreWrittenWithTheirFolderAndReadBack) {
  // Nothing here creates data/share beforehand, so the writer has to make the whole chain of
  // folders.
  const std::string path = DialogDirsFilePath(PathOf("data/share"));
  ASSERT_TRUE(WriteDialogDirsFile(path, {"/m/a/", "/d/b/"}));
  EXPECT_EQ(Content("data/share/Orrinvale/dialogdirs.txt"), "/m/a/\n/d/b/\n");
  const std::optional<DialogDirs> dirs = ReadDialogDirsFile(path);
  ASSERT_TRUE(dirs);
  EXPECT_EQ(dirs->audioFolder, "/m/a/");
  EXPECT_EQ(dirs->projectFolder, "/d/b/");

  // A plain file stands where a folder is needed, so the folder cannot be made and the write must
  // report failure.
  Put("in-the-way", "");
  EXPECT_FALSE(WriteDialogDirsFile(DialogDirsFilePath(PathOf("in-the-way")), {"/m/", "/d/"}));
}

TEST_F(SynthFilesTest, DialogDirsThatAreMissingHugeOrNotAFileGiveNothing) {
  // One byte over the limit, the smallest size that must be refused.
  PutSized("huge", kMaxDialogDirsBytes + 1);
  fs::create_directory(folder / "folder");
  for (const char* name : {"missing", "huge", "folder"}) {
    EXPECT_FALSE(ReadDialogDirsFile(PathOf(name))) << name;
  }
  // A device that can be opened and read without end; the reader has to refuse it rather than wait
  // for an end of file.
  EXPECT_FALSE(ReadDialogDirsFile("/dev/zero"));

  // Junk within the size limit reads as text and is cut at its first NUL.
  Put("junk", std::string("\xff\xfe\0\x01\x02\n\x80", 7));
  // The seven bytes split at the newline: the first line loses everything from its NUL on, and the
  // lone 0x80 comes through although it is not valid UTF-8.
  const std::optional<DialogDirs> junk = ReadDialogDirsFile(PathOf("junk"));
  ASSERT_TRUE(junk);
  EXPECT_EQ(junk->audioFolder, "\xff\xfe");
  EXPECT_EQ(junk->projectFolder, "\x80");
}

TEST_F(SynthFilesTest, AProjectFileRoundTripsItsBytes) {
  plugkit::StateChunk written;
  // The explicit count takes in the eight zero bytes after the four letters, so treating the
  // content as a C string would lose them.
  written.AppendBytes("Kvb3\0\0\0\0\0\0\0\0", 12);
  ASSERT_TRUE(WriteProjectFile(PathOf("song.orrinvale"), written));
  plugkit::StateChunk read;
  ASSERT_TRUE(ReadProjectFile(PathOf("song.orrinvale"), read));
  // Must stop the test on a mismatch, because the comparison below reads 12 bytes from both
  // chunks.
  ASSERT_EQ(read.Size(), 12);
  EXPECT_EQ(std::memcmp(read.Bytes(), written.Bytes(), 12), 0);

  // Unlike the writer of the dialog folders, this one does not create a missing parent folder.
  EXPECT_FALSE(WriteProjectFile(PathOf("missing/song.orrinvale"), written));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

// Writer and reader share one limit: a project is saved only when it opens.
TEST_F(SynthFilesTest, AProjectLargerThanTheReaderTakesIsNotWritten) {
  Put("song.orrinvale", "old");
  plugkit::StateChunk largest;
  const std::string bytes(static_cast<std::size_t>(kMaxProjectFileBytes), 'x');
  // AppendBytes is given an int here, so the limit has to fit in one.
  largest.AppendBytes(bytes.data(), static_cast<int>(bytes.size()));
  // Exactly the limit is still accepted, by the writer and then by the reader.
  ASSERT_TRUE(WriteProjectFile(PathOf("song.orrinvale"), largest));
  plugkit::StateChunk read;
  ASSERT_TRUE(ReadProjectFile(PathOf("song.orrinvale"), read));
  EXPECT_EQ(read.Size(), kMaxProjectFileBytes);

  // Puts three known bytes back, so the size check at the end can tell whether the refused write
  // touched the file.
  Put("song.orrinvale", "old");
  largest.AppendBytes("x", 1);
  std::string failure;
  EXPECT_FALSE(WriteProjectFile(PathOf("song.orrinvale"), largest, &failure));
  EXPECT_EQ(failure, "The project is larger than a project file may be");
  // Still the three bytes of "old": the size is refused before the existing project is emptied or
  // replaced.
  EXPECT_EQ(fs::file_size(folder / "song.orrinvale"), 3u);
}

TEST_F(SynthFilesTest, AProjectFileThatIsEmptyHugeOrNotAFileIsNotRead) {
  Put("empty.orrinvale", "");
  PutSized("huge.orrinvale", kMaxProjectFileBytes + 1);
  fs::create_directory(folder / "folder.orrinvale");
  for (const char* name : {"missing.orrinvale", "empty.orrinvale", "huge.orrinvale", "folder.orrinvale"}) {
    plugkit::StateChunk chunk;
    // Bytes already in the chunk show that a failed read leaves the caller's data as it was,
    // neither cleared nor added to.
    chunk.AppendBytes("kept", 4);
    EXPECT_FALSE(ReadProjectFile(PathOf(name), chunk)) << name;
    EXPECT_EQ(chunk.Size(), 4) << name;
  }
}

}  // namespace
