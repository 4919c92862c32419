// The dialog request rules every backing shares, and one owner's dialogs
// one at a time over the fake dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_file_dialog.h"
#include "platform/file_dialog.h"
#include "platform/single_file_dialog.h"

namespace {

// Just the last part of the path decides. The dot in /home/u.dir/song belongs to a folder, so the
// extension is added, and the leading dot of .song marks a hidden name, giving .song.orrinvale.
// Another extension such as .txt is kept. An empty extension, or a path ending in a slash and so
// without a name, leaves the path unchanged.
TEST(WithDefaultExtensionTest, AddsTheExtensionOnlyToANameWithoutOne) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/u/song", "orrinvale", "/home/u/song.orrinvale"},
      {"/home/u/song.orrinvale", "orrinvale", "/home/u/song.orrinvale"},
      {"/home/u/song.txt", "orrinvale", "/home/u/song.txt"},
      {"/home/u.dir/song", "orrinvale", "/home/u.dir/song.orrinvale"},
      {"/home/u/.song", "orrinvale", "/home/u/.song.orrinvale"},
      {"song", "wav", "song.wav"},
      {"/home/u/song", "", "/home/u/song"},
      {"/home/u/", "wav", "/home/u/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WithDefaultExtension(c.path, c.extension), c.expected) << c.path;
  }
}

// Pairs the fake dialogs, which hold requests until the test answers them, with a list of the
// answers that reached the requester.
class SingleFileDialogTest : public testing::Test {
 protected:
  // A cancelled dialog answers with no path, which is stored as <cancel> to tell it from a dropped
  // answer that stores nothing.
  platform::FileDialog::Completion Record() {
    return [this](std::optional<std::string> path) { answers.push_back(path.value_or("<cancel>")); };
  }

  platform::FakeFileDialog dialogs;
  std::vector<std::string> answers;
};

TEST_F(SingleFileDialogTest, ARequestWhileTheOwnersDialogIsOpenIsIgnored) {
  platform::SingleFileDialog owner;
  platform::FileDialogRequest open;
  platform::FileDialogRequest save;
  save.save = true;
  ASSERT_TRUE(owner.Show(dialogs, open, Record()));
  EXPECT_TRUE(owner.IsOpen());
  // The refused request must not reach the dialogs at all, so the request count stays at 1.
  EXPECT_FALSE(owner.Show(dialogs, save, Record()));
  EXPECT_EQ(dialogs.requests.size(), 1u);

  // Answering frees the owner, which is why the save request refused above is accepted next.
  ASSERT_TRUE(dialogs.Choose("/a/b.wav"));
  EXPECT_FALSE(owner.IsOpen());
  EXPECT_EQ(answers, std::vector<std::string>{"/a/b.wav"});

  ASSERT_TRUE(owner.Show(dialogs, save, Record()));
  ASSERT_TRUE(dialogs.Cancel());
  EXPECT_EQ(answers, (std::vector<std::string>{"/a/b.wav", "<cancel>"}));
  EXPECT_TRUE(dialogs.requests.back().save);
}

TEST_F(SingleFileDialogTest, AnAnswerAfterTheOwnerIsGoneIsDropped) {
  auto owner = std::make_unique<platform::SingleFileDialog>();
  ASSERT_TRUE(owner->Show(dialogs, {}, Record()));
  owner.reset();
  // The dialog outlives its owner and can still be answered, so Choose succeeds, but Record's
  // completion must not run.
  EXPECT_TRUE(dialogs.Choose("/a/b.wav"));
  EXPECT_TRUE(answers.empty());
}

TEST_F(SingleFileDialogTest, ADialogThatCannotBeShownLeavesTheOwnerFree) {
  platform::SingleFileDialog owner;
  // A failed Show must not leave the owner marked as open, or the later request would be refused.
  dialogs.unavailable = true;
  EXPECT_FALSE(owner.Show(dialogs, {}, Record()));
  EXPECT_FALSE(owner.IsOpen());
  dialogs.unavailable = false;
  EXPECT_TRUE(owner.Show(dialogs, {}, Record()));
}

TEST_F(SingleFileDialogTest, OwnersDoNotBlockEachOther) {
  platform::SingleFileDialog first;
  platform::SingleFileDialog second;
  EXPECT_TRUE(first.Show(dialogs, {}, Record()));
  EXPECT_TRUE(second.Show(dialogs, {}, Record()));
  // The one-at-a-time rule belongs to an owner, not to the dialogs they share, so both stay open
  // together.
  EXPECT_EQ(dialogs.OpenCount(), 2u);
}

}  // namespace
