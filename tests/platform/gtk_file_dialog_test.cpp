// The GTK file chooser backing under the test display: each dialog is
// answered programmatically, as a user would click, and every wait is
// bounded.
#include "platform/linux/gtk_file_dialog.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/recording_log_sink.h"
#include "tests/platform/web_test_support.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Upper bound in milliseconds for each wait on GTK; a wait ends as soon as its condition holds, so
// the full ten seconds pass only on a failure.
constexpr int kWaitMs = 10000;

// The visible top-level window of the given type, or nullptr.
GtkWidget* VisibleToplevel(GType type) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = toplevels; item && !found; item = item->next) {
    // Type alone is not enough: GTK lists a toplevel until it is destroyed, so a hidden dialog
    // would still be found.
    if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_WIDGET(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

// Gives nullptr when the time runs out, which callers check before they use the widget. The
// assignment inside the condition keeps the window that the last look found.
GtkWidget* WaitForToplevel(GType type) {
  GtkWidget* found = nullptr;
  testsupport::RunLoopUntil([&] { return (found = VisibleToplevel(type)) != nullptr; }, kWaitMs);
  return found;
}

// The chooser reads its folder in the background; answers given before it
// is shown there would not name a file in it.
bool WaitForFolder(GtkWidget* chooser, const fs::path& folder) {
  return testsupport::RunLoopUntil(
      [&] {
        gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        // The folder is null until the chooser has one, so it is tested before the comparison. The
        // string belongs to the caller and is freed after the result is taken.
        const bool there = current && folder == current;
        g_free(current);
        return there;
      },
      kWaitMs);
}

// Types a name and clicks the accept button once the chooser has made it
// clickable for that name.
bool AcceptName(GtkWidget* chooser, const char* name) {
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  // The chooser works out in the loop whether the name can be accepted. False means that there is
  // no accept button or that it stayed insensitive until the time ran out.
  if (!accept || !testsupport::RunLoopUntil([&] { return gtk_widget_is_sensitive(accept); }, kWaitMs)) return false;
  gtk_button_clicked(GTK_BUTTON(accept));
  return true;
}

// Asks the filter about a display name alone, so the file need not exist. The contains field tells
// GTK which members of info are filled in.
bool Matches(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info = {};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

class GtkFileDialogTest : public testing::Test {
 protected:
  // GTK is initialised once for the whole suite. The result is only stored here, so that SetUp can
  // fail each test with a clear message when there is no display.
  static void SetUpTestSuite() { displayOpened = gtk_init_check(nullptr, nullptr); }

  void SetUp() override {
    ASSERT_TRUE(displayOpened) << "GTK cannot open the test display";
    ASSERT_FALSE(folder.empty());
  }

  // Writes a path as itself and a missing path as "<cancel>", so both kinds of answer stand in one
  // list in their order of arrival. The completion refers to the fixture and must not outlive it.
  platform::FileDialog::Completion Record() {
    return [this](std::optional<std::string> path) { answers.push_back(path.value_or("<cancel>")); };
  }
  // Waits for at least this many answers; the tests then compare the whole vector, which also
  // shows an answer too many.
  bool WaitForAnswers(std::size_t count) {
    return testsupport::RunLoopUntil([&] { return answers.size() >= count; }, kWaitMs);
  }

  static inline bool displayOpened = false;
  testsupport::TemporaryFolder temporary{"gtk-dialog-"};
  // Taken from temporary, which therefore has to be declared above it.
  const fs::path folder{temporary.Path()};
  platform::RecordingLogSink log;
  // Keeps the address of log, so log is declared first and destroyed last.
  platform::GtkFileDialog dialog{&log};
  std::vector<std::string> answers;
};

// A letter becomes a bracket with both cases, while digits and dots stay: "*.mp3" turns into
// "*.[mM][pP]3". "*.*" becomes "*", since a glob with a dot would miss names such as README.
TEST(GtkFilterPatternTest, LettersMatchEitherCaseAndStarDotStarMatchesEverything) {
  EXPECT_EQ(platform::GtkFilterPattern("*.wav"), "*.[wW][aA][vV]");
  EXPECT_EQ(platform::GtkFilterPattern("*.mp3"), "*.[mM][pP]3");
  EXPECT_EQ(platform::GtkFilterPattern("*.*"), "*");
}

TEST_F(GtkFileDialogTest, AnOpenDialogShowsTheRequestAndItsCancelAnswersNothing) {
  platform::FileDialogRequest request;
  request.filters = {{"Audio files", {"*.wav", "*.aif"}}, {"All files", {"*.*"}}};
  request.initialFolder = folder.string();
  ASSERT_TRUE(dialog.Show(request, Record()));
  // Show returns before the dialog is answered; the completion comes later, out of the loop.
  EXPECT_TRUE(answers.empty());

  GtkWidget* chooser = WaitForToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_TRUE(WaitForFolder(chooser, folder));
  // The filters come in the order of the request, so the first is the audio one. Only the list is
  // freed at the end, as the filters belong to the chooser.
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
  ASSERT_EQ(g_slist_length(filters), 2u);
  auto* audio = GTK_FILE_FILTER(filters->data);
  auto* everything = GTK_FILE_FILTER(filters->next->data);
  EXPECT_STREQ(gtk_file_filter_get_name(audio), "Audio files");
  EXPECT_TRUE(Matches(audio, "PAD.WAV"));
  EXPECT_TRUE(Matches(audio, "pad.aif"));
  EXPECT_FALSE(Matches(audio, "pad.txt"));
  EXPECT_TRUE(Matches(everything, "README"));
  g_slist_free(filters);

  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(answers, std::vector<std::string>{"<cancel>"});
  // The chooser has to be off the screen by the time its answer has arrived.
  EXPECT_EQ(VisibleToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG), nullptr);
}

// The completion runs inside a GTK callback, and an exception must not travel through C code. It
// has to end at that boundary as one Error line made of the place and the text of what().
TEST_F(GtkFileDialogTest, WhatACompletionThrowsIsLoggedAndStopsThere) {
  ASSERT_TRUE(dialog.Show(platform::FileDialogRequest{}, [this](std::optional<std::string>) {
    answers.push_back("thrown");
    throw std::runtime_error("no room for the sample");
  }));
  GtkWidget* chooser = WaitForToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(log.Texts(platform::LogLevel::Error),
            std::vector<std::string>{"file dialog: caught no room for the sample"});
  EXPECT_EQ(VisibleToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG), nullptr);
}

TEST_F(GtkFileDialogTest, SavingAddsTheDefaultExtensionAndAsksBeforeReplacingAFile) {
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the chooser reads the folder.
  std::ofstream(folder / "song.orrinvale") << "old";
  platform::FileDialogRequest request;
  request.save = true;
  request.defaultExtension = "orrinvale";
  request.initialFolder = folder.string();
  ASSERT_TRUE(dialog.Show(request, Record()));
  GtkWidget* chooser = WaitForToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(WaitForFolder(chooser, folder));

  // "No" keeps the chooser open for another name.
  ASSERT_TRUE(AcceptName(chooser, "song"));
  GtkWidget* question = WaitForToplevel(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_NE(question, nullptr);
  gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_NO);
  // The old question must be gone before the next round, or the second wait could find it and
  // answer the wrong dialog.
  ASSERT_TRUE(testsupport::RunLoopUntil([] { return VisibleToplevel(GTK_TYPE_MESSAGE_DIALOG) == nullptr; }, kWaitMs));
  EXPECT_TRUE(answers.empty());
  // The same widget is still shown, so the chooser was kept and not replaced by a new one.
  ASSERT_EQ(VisibleToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG), chooser);

  ASSERT_TRUE(AcceptName(chooser, "song"));
  question = WaitForToplevel(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_NE(question, nullptr);
  gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_YES);
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(answers, std::vector<std::string>{(folder / "song.orrinvale").string()});
  EXPECT_EQ(VisibleToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG), nullptr);
}

// Same request, but "fresh.orrinvale" does not exist. Nothing here answers a question, so if one
// appeared the wait for the answer would run out and fail.
TEST_F(GtkFileDialogTest, ANewNameIsSavedWithoutAQuestion) {
  platform::FileDialogRequest request;
  request.save = true;
  request.defaultExtension = "orrinvale";
  request.initialFolder = folder.string();
  ASSERT_TRUE(dialog.Show(request, Record()));
  GtkWidget* chooser = WaitForToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(WaitForFolder(chooser, folder));
  ASSERT_TRUE(AcceptName(chooser, "fresh"));
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(answers, std::vector<std::string>{(folder / "fresh.orrinvale").string()});
}

}  // namespace
