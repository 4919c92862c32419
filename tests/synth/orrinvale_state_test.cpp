// Orrinvale's state chunk, project files, file dialogs and remembered
// folders, over the tests' API class, the fake dialogs and the per-user
// folders of a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_file_dialog.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/recording_log_sink.h"
#include "platform/fake/fake_user_folders.h"
#include "synth/dialog_dirs.h"
#include "synth/orrinvale.h"
#include "synth/project_file.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temporary_folder.h"
#include "tests/webview/recording_web_view_host.h"
#include "webview/base64.h"

namespace {

namespace fs = std::filesystem;
using plugkit::StateChunk;

// The tests treat this as the number of doubles in a chunk, so a parameter added to the
// synthesizer changes the sizes expected here.
constexpr int kParams = 55;
// 4 bytes of tag, two 4-byte text lengths and 55 doubles of 8 bytes: 4 + 8 + 440 = 452.
constexpr int kEmptyStateBytes = 452;

std::string BytesOf(const StateChunk& chunk) {
  return std::string(reinterpret_cast<const char*>(chunk.Bytes()), static_cast<std::size_t>(chunk.Size()));
}

StateChunk ChunkOf(const std::string& bytes) {
  StateChunk chunk;
  chunk.AppendBytes(bytes.data(), static_cast<int>(bytes.size()));
  return chunk;
}

// The bytes are in the machine's own order, as for the doubles in Values, and as the chunk reader
// expects them.
std::string Int32(std::int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

std::string Values(const std::vector<double>& values) {
  std::string bytes;
  for (const double value : values) bytes.append(reinterpret_cast<const char*>(&value), 8);
  return bytes;
}

// A message the synthesizer pushed to the page: "SAMFD(tag, size, 'base64')".
struct PageMessage {
  int tag;
  std::string data;
  // Lets a test compare a whole list of messages at once, so an extra message or a wrong order
  // fails too.
  bool operator==(const PageMessage&) const = default;
};

// Gives each test a temporary folder, fakes for the dialogs, message boxes, log and per-user
// folders, and one instance with its editor attached. The fakes are members that the instance
// reaches by pointer through its context, so they must outlive it.
class OrrinvaleStateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    // The folders are filled in before the instance is made, because making one already reads the
    // remembered folders from below localAppData.
    folders.localAppData = (root / "share").string();
    folders.music = (root / "music").string();
    folders.documents = (root / "documents").string();
    synth = MakeSynth();
  }
  // Destroys the instance while the fakes it points to still exist.
  void TearDown() override { synth.reset(); }

  // The per-user folders, the dialogs and the recording web view hosts.
  plugkit::InstanceContext Context() {
    plugkit::InstanceContext context;
    context.services.userFolders = &folders;
    context.services.fileDialog = &dialogs;
    context.services.messageBox = &boxes;
    context.services.logSink = &logSink;
    context.webViewHostFactory = installer.Factory();
    return context;
  }
  std::unique_ptr<Orrinvale> MakeSynth() { return MakeSynth(Context()); }
  std::unique_ptr<Orrinvale> MakeSynth(const plugkit::InstanceContext& context) {
    auto made = std::make_unique<Orrinvale>(context);
    // The handle is an arbitrary number that no fake opens. It comes back as the owner of the
    // message boxes.
    made->AttachEditor(0x2a);
    // host follows the instance made last: after a second MakeSynth, TakeMessages reads the
    // scripts of the newer one.
    host = installer.last;
    return made;
  }

  // Values away from the defaults, and texts, so that a lost field shows.
  static void GiveState(Orrinvale& target, double offset) {
    for (int i = 0; i < kParams; ++i) {
      plugkit::IParam* param = target.GetParam(i);
      // The normalized values run from offset to offset + 0.06 in a cycle of seven, so neighbours
      // differ and values stored in the wrong place show. With an offset of 0.3, parameter 8 gets
      // 0.31. The engine fields aren't updated here.
      param->Store(param->Denormalize(offset + 0.01 * (i % 7)));
    }
    // std::to_string writes six decimals, so an offset of 0.2 gives {"view":0.200000}, the text
    // some tests compare with.
    target.pageState = "{\"view\":" + std::to_string(offset) + "}";
    // Assigned without loading anything, so the file needn't exist.
    target.samplePath = "/music/pads/warm.wav";
  }

  static std::string Saved(Orrinvale& source) {
    StateChunk chunk;
    EXPECT_TRUE(source.SaveState(chunk));
    return BytesOf(chunk);
  }

  // Returns the messages pushed since the last call, in order, and clears the recorded scripts.
  // Data that can't be decoded comes back as empty text, which then fails the comparison in the
  // test.
  std::vector<PageMessage> TakeMessages() {
    std::vector<PageMessage> messages;
    for (const std::string& script : host->scripts) {
      int tag = 0;
      // Other scripts on the same host don't match the prefix and are passed over.
      if (std::sscanf(script.c_str(), "SAMFD(%d,", &tag) != 1) continue;
      const std::size_t open = script.find('\'');
      const std::size_t close = script.rfind('\'');
      const std::vector<std::uint8_t> data =
          plugkit::DecodePageMessageData(std::string_view(script).substr(open + 1, close - open - 1))
              .value_or(std::vector<std::uint8_t>{});
      messages.push_back({tag, std::string(data.begin(), data.end())});
    }
    host->scripts.clear();
    return messages;
  }

  std::string PathOf(const std::string& name) const { return (root / name).string(); }
  // Creates the folders on the way and replaces an older file. Binary mode keeps line ends and NUL
  // bytes as given.
  void Put(const std::string& name, const std::string& content) const {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << content;
  }
  // A file that can't be opened reads as empty text. Where a missing file must be told from an
  // empty one, the tests ask fs::exists, as DialogDirsWritten does.
  std::string Content(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string DialogDirsFile() const { return Content("share/Orrinvale/dialogdirs.txt"); }
  bool DialogDirsWritten() const { return fs::exists(root / "share/Orrinvale/dialogdirs.txt"); }
  // One channel of a constant value, so frames is the length that ActiveSampleLength reports once
  // the file is loaded.
  void PutWav(const std::string& name, int frames) const {
    const testsupport::Bytes wav = testsupport::MakeWav16(std::vector<std::int16_t>(frames, 1000), 1, 44100);
    Put(name, std::string(wav.begin(), wav.end()));
  }
  int ActiveSampleLength() const { return synth->sampleSlots.length[synth->sampleSlots.activeIndex.load()]; }

  // Declared first and so destroyed last: the folder outlasts the members that use paths in it.
  // root below is set from it and relies on the same order.
  testsupport::TemporaryFolder temporary{"orrinvale-state-"};
  const fs::path root{temporary.Path()};
  platform::FakeUserFolders folders;
  platform::FakeFileDialog dialogs;
  platform::FakeMessageBox boxes;
  platform::RecordingLogSink logSink;
  testsupport::RecordingHostFactory installer;
  testsupport::RecordingWebViewHost* host = nullptr;
  std::unique_ptr<Orrinvale> synth;
};

// --- The state chunk ---

TEST_F(OrrinvaleStateTest, ANewInstanceSavesTheTagTwoEmptyTextsAndItsDefaults) {
  const std::string bytes = Saved(*synth);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kEmptyStateBytes));
  // The explicit length of 12 is needed, as a string made from the literal alone would end at the
  // first NUL.
  EXPECT_EQ(bytes.substr(0, 12), std::string("Kvb3\0\0\0\0\0\0\0\0", 12));
  double root = 0.0;
  // Parameter 1 is the second double, at 12 + 8 = 20. memcpy is used because that place needn't be
  // aligned for a double.
  std::memcpy(&root, bytes.data() + 12 + 8, 8);
  EXPECT_EQ(root, 110.0);

  // Both texts are set to show that empty ones in a chunk are treated differently: an empty path
  // clears the old path, while an empty page state leaves the old one in place.
  synth->pageState = "kept";
  synth->samplePath = "/gone.wav";
  EXPECT_EQ(synth->LoadState(ChunkOf(bytes), 0), kEmptyStateBytes);
  EXPECT_EQ(synth->samplePath, "");
  EXPECT_EQ(synth->pageState, "kept");
  EXPECT_TRUE(synth->pageResyncPending);
}

TEST_F(OrrinvaleStateTest, AStateRoundTripsByteForByteIntoAnotherInstance) {
  GiveState(*synth, 0.3);
  const std::string saved = Saved(*synth);
  // The texts are stored without terminators. Here the page state has 17 bytes and the path 20, so
  // the chunk has 452 + 17 + 20 = 489.
  EXPECT_EQ(saved.size(), kEmptyStateBytes + synth->pageState.size() + synth->samplePath.size());

  std::unique_ptr<Orrinvale> other = MakeSynth();
  // On success LoadState returns the position after the last byte it read, here the whole size.
  EXPECT_EQ(other->LoadState(ChunkOf(saved), 0), static_cast<int>(saved.size()));
  EXPECT_EQ(Saved(*other), saved);
  // The loaded page state is also kept for sending to the page, which still shows its old state
  // until then.
  EXPECT_EQ(other->pageStateResend, synth->pageState);
  EXPECT_EQ(other->samplePath, synth->samplePath);
  EXPECT_TRUE(other->pageResyncPending);
  // The values reached the sound engine, not only the parameters.
  EXPECT_EQ(other->chordEngine.rootHz, synth->GetParam(1)->value.load());
}

TEST_F(OrrinvaleStateTest, AMissingShortOrOversizedChunkFailsAndLosesNothing) {
  std::unique_ptr<Orrinvale> source = MakeSynth();
  GiveState(*source, 0.7);
  const std::string good = Saved(*source);
  const std::string header = "Kvb3" + Int32(0) + Int32(0);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cases end inside the tag, the texts and the values. The huge lengths matter for the
  // arithmetic: INT32_MAX plus a position past zero overflows a 32-bit int, so a bounds check that
  // adds first could let the text through. The page state case is a single byte short, and the
  // last one is 54 doubles without a tag, 432 bytes instead of 440.
  const Case cases[] = {
      {"empty", ""},
      {"three bytes", "Kvb"},
      {"the last value cut", good.substr(0, good.size() - 1)},
      {"only the header", good.substr(0, good.size() - 8 * kParams)},
      {"a page length far beyond the chunk", "Kvb3" + Int32(INT32_MAX) + Int32(0) + Values(std::vector<double>(kParams))},
      {"a path length far beyond the chunk", "Kvb3" + Int32(0) + Int32(0x7FFFFFF0) + Values(std::vector<double>(kParams))},
      {"a page state longer than the chunk", "Kvb3" + Int32(1000) + std::string(999, 'v')},
      {"bare values one short", Values(std::vector<double>(kParams - 1, 1.0))},
  };
  // An offset other than the 0.7 of the source, so that a value taken from a broken chunk would
  // change what is saved.
  GiveState(*synth, 0.2);
  const std::string before = Saved(*synth);
  const std::string resendBefore = synth->pageStateResend = "earlier";
  for (const Case& c : cases) {
    // Cleared for each case, so that a flag set by an earlier one can't hide behind it.
    synth->pageResyncPending = false;
    EXPECT_EQ(synth->LoadState(ChunkOf(c.bytes), 0), -1) << c.name;
    // A chunk cut in its last value must not leave the 54 whole values before it applied.
    EXPECT_EQ(Saved(*synth), before) << c.name;
    EXPECT_EQ(synth->pageStateResend, resendBefore) << c.name;
    EXPECT_FALSE(synth->pageResyncPending) << c.name;
  }
}

TEST_F(OrrinvaleStateTest, ForeignChunksAreIgnoredOrReadAsBareValues) {
  GiveState(*synth, 0.2);
  const std::string before = Saved(*synth);
  const std::string retired = "Kvb2" + Values(std::vector<double>(kParams, 1.0));
  // The older tag is accepted and passed over to the end, 4 + 440 = 444 bytes, so the caller sees
  // success although nothing is taken from it.
  EXPECT_EQ(synth->LoadState(ChunkOf(retired), 0), static_cast<int>(retired.size()));
  EXPECT_EQ(Saved(*synth), before);
  EXPECT_FALSE(synth->pageResyncPending);

  std::vector<double> bare(kParams);
  for (int i = 0; i < kParams; ++i) bare[i] = synth->GetParam(i)->DefaultValueAs(false);
  // A chunk without a tag that is exactly 55 doubles long is read as parameter values. It carries
  // no texts, so the page state stays and no resync is asked for.
  EXPECT_EQ(synth->LoadState(ChunkOf(Values(bare)), 0), 8 * kParams);
  for (int i = 0; i < kParams; ++i) EXPECT_EQ(synth->GetParam(i)->value.load(), bare[i]) << i;
  EXPECT_EQ(synth->pageState, "{\"view\":0.200000}");
  EXPECT_FALSE(synth->pageResyncPending);
}

TEST_F(OrrinvaleStateTest, OversizedTextsAreSkippedAndTheRestIsRead) {
  GiveState(*synth, 0.2);
  std::vector<double> values(kParams);
  for (int i = 0; i < kParams; ++i) values[i] = synth->GetParam(i)->DefaultValueAs(false);
  // 0x100000 is one byte more than the longest page state that is kept, and 9000 is too long for a
  // path. The reader still has to step over both by their full lengths, or the values after them
  // would be read from inside the text.
  const std::string chunk = "Kvb3" + Int32(0x100000) + std::string(0x100000, 'v') + Int32(9000) +
                            std::string(9000, 'p') + Values(values);
  EXPECT_EQ(synth->LoadState(ChunkOf(chunk), 0), static_cast<int>(chunk.size()));
  EXPECT_EQ(synth->pageState, "{\"view\":0.200000}");
  // A skipped path leaves the path empty, as the old one would no longer belong to the loaded
  // values. A skipped page state leaves the old text.
  EXPECT_EQ(synth->samplePath, "");
  // The default root coming through shows that the values were read from the right place after the
  // skipped texts.
  EXPECT_EQ(synth->GetParam(1)->value.load(), 110.0);
  EXPECT_TRUE(synth->pageResyncPending);
}

// What the page stores is what a saved state brings back: a page state the
// chunk reader would skip is refused when the page sends it.
TEST_F(OrrinvaleStateTest, APageStateIsStoredOnlyWhenAStateCanBringItBack) {
  // 0xFFFFF is 1048575, the longest page state accepted. The next length up, 0x100000, is the
  // refused one below.
  const std::string longest(0xFFFFF, 's');
  EXPECT_TRUE(synth->HandleMessage(5, -1, static_cast<int>(longest.size()), longest.data()));
  ASSERT_EQ(synth->pageState, longest);
  std::unique_ptr<Orrinvale> other = MakeSynth();
  EXPECT_GE(other->LoadState(ChunkOf(Saved(*synth)), 0), 0);
  EXPECT_EQ(other->pageState, longest);

  const std::string tooLong(0x100000, 't');
  // A refused page state still counts as a handled message, so the call returns true. The refusal
  // shows in the unchanged text and in the warning.
  EXPECT_TRUE(synth->HandleMessage(5, -1, static_cast<int>(tooLong.size()), tooLong.data()));
  EXPECT_EQ(synth->pageState, longest);
  EXPECT_EQ(logSink.Texts(platform::LogLevel::Warning),
            std::vector<std::string>{"Page state of 1048576 bytes refused: a saved state keeps at most 1048575"});
  // Only the text before a NUL counts, as only that is saved.
  const std::string shortText = "ab" + std::string(1, '\0') + tooLong;
  // The message is longer than the limit as a whole, but what counts is the 2 bytes before the
  // NUL, so it is accepted.
  EXPECT_TRUE(synth->HandleMessage(5, -1, static_cast<int>(shortText.size()), shortText.data()));
  EXPECT_EQ(synth->pageState, "ab");
}

TEST_F(OrrinvaleStateTest, AValueThatIsNotFiniteLeavesItsParameterAsItWas) {
  GiveState(*synth, 0.2);
  const double rootBefore = synth->GetParam(1)->value.load();
  std::vector<double> values(kParams, std::numeric_limits<double>::quiet_NaN());
  // Index 5 is the filter cutoff, so an infinity is tried on an engine field that is checked
  // below.
  values[5] = std::numeric_limits<double>::infinity();
  values[0] = 50.0;
  const std::string chunk = "Kvb3" + Int32(0) + Int32(0) + Values(values);
  // Values that aren't finite don't fail the chunk: it is read to its end, and the one usable
  // value, parameter 0, is applied.
  EXPECT_EQ(synth->LoadState(ChunkOf(chunk), 0), kEmptyStateBytes);
  EXPECT_EQ(synth->GetParam(0)->value.load(), 50.0);
  EXPECT_EQ(synth->GetParam(1)->value.load(), rootBefore);
  EXPECT_TRUE(std::isfinite(synth->chordEngine.cutoffHz));
  EXPECT_TRUE(std::isfinite(synth->chordEngine.rootHz));
}

// --- Project files through the dialogs ---

TEST_F(OrrinvaleStateTest, AProjectSavedThroughTheDialogOpensInAnotherInstance) {
  GiveState(*synth, 0.4);
  // A dialog is asked for by setting pendingDialog and opened by RunPendingDialog, which clears
  // the request. The answer comes later, when the fake is told to Choose or Cancel.
  synth->pendingDialog = kDialogSaveProject;
  synth->RunPendingDialog();
  EXPECT_EQ(synth->pendingDialog, kDialogNone);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  const platform::FileDialogRequest& save = dialogs.requests[0];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.defaultExtension, "orrinvale");
  EXPECT_EQ(save.initialFolder, folders.documents);
  ASSERT_EQ(save.filters.size(), 1u);
  EXPECT_EQ(save.filters[0].description, "Orrinvale project (*.orrinvale)");
  EXPECT_EQ(save.filters[0].patterns, std::vector<std::string>{"*.orrinvale"});

  // Saving doesn't create folders, so the target folder has to exist.
  fs::create_directories(root / "projects");
  ASSERT_TRUE(dialogs.Choose(PathOf("projects/song.orrinvale")));
  // A project file is the state chunk byte for byte, with nothing around it.
  EXPECT_EQ(Content("projects/song.orrinvale"), Saved(*synth));
  EXPECT_EQ(synth->projectFolder, PathOf("projects/"));
  // The first line holds the audio folder, still empty here, and the second the project folder.
  EXPECT_EQ(DialogDirsFile(), "\n" + PathOf("projects/") + "\n");

  // A new instance starts in the remembered folder and restores the file.
  std::unique_ptr<Orrinvale> other = MakeSynth();
  // The folder comes from the file written above, which the second instance read while it was
  // made.
  EXPECT_EQ(other->projectFolder, PathOf("projects/"));
  other->pendingDialog = kDialogOpenProject;
  other->RunPendingDialog();
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_FALSE(dialogs.requests[1].save);
  EXPECT_EQ(dialogs.requests[1].initialFolder, PathOf("projects/"));
  ASSERT_TRUE(dialogs.Choose(PathOf("projects/song.orrinvale")));
  EXPECT_EQ(Saved(*other), Saved(*synth));
  EXPECT_TRUE(other->pageResyncPending);
}

TEST_F(OrrinvaleStateTest, ASavedProjectReplacesTheOldFileWhole) {
  // The old file is longer than the new project, so a write that didn't drop the old contents
  // would leave a tail of it behind.
  Put("song.orrinvale", std::string(5000, 'o'));
  EXPECT_TRUE(synth->SaveProjectFile(PathOf("song.orrinvale").c_str()));
  EXPECT_EQ(Content("song.orrinvale"), Saved(*synth));

  std::string failure;
  // The failure text is the system's own message, and the attempt must not create the folder.
  EXPECT_FALSE(synth->SaveProjectFile(PathOf("missing/song.orrinvale").c_str(), &failure));
  EXPECT_EQ(failure, "No such file or directory");
  EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST_F(OrrinvaleStateTest, ProjectFilesWithJunkHugeOrTruncatedContentsFailAndLoseNothing) {
  std::unique_ptr<Orrinvale> source = MakeSynth();
  GiveState(*source, 0.7);
  const std::string good = Saved(*source);
  std::string junk(600, '\0');
  // Mixed bytes that begin with 0 and so carry no tag. At 600 bytes there are more than the 440
  // that LoadState takes as bare values, yet a project file without the tag is refused.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919) % 251);
  Put("junk.orrinvale", junk);
  Put("truncated.orrinvale", good.substr(0, good.size() - 3));
  Put("empty.orrinvale", "");
  Put("huge.orrinvale", "");
  // Extends the empty file to one byte over the limit without writing 16 MiB. The file has to
  // exist first, as truncate doesn't create it.
  ASSERT_EQ(truncate(PathOf("huge.orrinvale").c_str(), kMaxProjectFileBytes + 1), 0);
  fs::create_directory(root / "folder.orrinvale");

  GiveState(*synth, 0.2);
  const std::string before = Saved(*synth);
  // A whole project under the older tag. LoadState reports such a chunk as read, but for a file
  // the user chose to open, taking nothing from it counts as a failure.
  Put("retired.orrinvale", "Kvb2" + good.substr(4));
  const std::pair<const char*, const char*> failures[] = {
      {"junk.orrinvale", "It is not an Orrinvale project"},
      {"truncated.orrinvale", "The project is cut short or damaged"},
      {"retired.orrinvale", "It was saved in an older format that holds nothing to open"},
      {"empty.orrinvale", "The file is empty"},
      {"huge.orrinvale", "The file is larger than 16777216 bytes"},
      {"folder.orrinvale", "It is not a regular file"},
      {"missing.orrinvale", "No such file or directory"},
  };
  for (const auto& [name, reason] : failures) {
    synth->pageResyncPending = false;
    std::string failure;
    EXPECT_FALSE(synth->LoadProjectFile(PathOf(name).c_str(), &failure)) << name;
    EXPECT_EQ(failure, reason) << name;
    // Whichever check refuses the file, the instance must still save the same bytes as before.
    EXPECT_EQ(Saved(*synth), before) << name;
    EXPECT_FALSE(synth->pageResyncPending) << name;
  }
  // A sound file loads right after the failures, so none of them left the instance unable to open
  // a project.
  Put("good.orrinvale", good);
  EXPECT_TRUE(synth->LoadProjectFile(PathOf("good.orrinvale").c_str()));
  EXPECT_EQ(Saved(*synth), good);
}

// A save or open the user asked for that fails is never silent: the user is
// told which file and why, and the log keeps it.
TEST_F(OrrinvaleStateTest, AFailedSaveOrOpenIsToldToTheUserAndLogged) {
  struct Case {
    PendingDialog dialog;
    std::string path;
    std::string text;
  };
  Put("junk.orrinvale", std::string(600, 'j'));
  const Case cases[] = {
      {kDialogSaveProject, PathOf("gone/song.orrinvale"),
       "Failed to save the project\n" + PathOf("gone/song.orrinvale") + "\n\nNo such file or directory"},
      {kDialogSaveProject, PathOf("projects"),
       "Failed to save the project\n" + PathOf("projects") + "\n\nIs a directory"},
      {kDialogOpenProject, PathOf("junk.orrinvale"),
       "Failed to open the project\n" + PathOf("junk.orrinvale") + "\n\nIt is not an Orrinvale project"},
      {kDialogOpenProject, PathOf("missing.orrinvale"),
       "Failed to open the project\n" + PathOf("missing.orrinvale") + "\n\nNo such file or directory"},
  };
  // Makes the second case's path an existing folder, which can't be replaced by a file. It must
  // exist before the loop reaches that case.
  fs::create_directories(root / "projects");
  for (const Case& c : cases) {
    // The boxes are cleared for each case, the log is not, so the log ends with one error from
    // each of the four cases.
    boxes.shown.clear();
    synth->pendingDialog = c.dialog;
    synth->RunPendingDialog();
    ASSERT_TRUE(dialogs.Choose(c.path));
    // One failure brings exactly one box, so the folders aren't reported as a second problem.
    ASSERT_EQ(boxes.shown.size(), 1u) << c.path;
    EXPECT_EQ(boxes.shown[0].text, c.text);
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    EXPECT_EQ(boxes.shown[0].buttons, platform::MessageBoxButtons::Ok);
    // The handle that MakeSynth passed to AttachEditor.
    EXPECT_EQ(boxes.shown[0].owner, 0x2au);  // over the editor
  }
  const std::vector<std::string> errors = logSink.Texts(platform::LogLevel::Error);
  ASSERT_EQ(errors.size(), 4u);
  // The log has the file and the reason on one line, where the box spreads them over several.
  EXPECT_EQ(errors[0], "Failed to save the project " + PathOf("gone/song.orrinvale") + ": No such file or directory");

  boxes.shown.clear();
  synth->pendingDialog = kDialogSaveProject;
  synth->RunPendingDialog();
  ASSERT_TRUE(dialogs.Choose(PathOf("projects/song.orrinvale")));
  EXPECT_TRUE(boxes.shown.empty());
  // Still four errors: a save that succeeds adds neither a box nor a log entry.
  EXPECT_EQ(logSink.Texts(platform::LogLevel::Error).size(), 4u);
}

// The remembered folders that cannot be written are reported too, and the
// project is still saved.
TEST_F(OrrinvaleStateTest, RememberedFoldersThatCannotBeWrittenAreToldToTheUser) {
  // A plain file stands where a folder is needed, so the path below it can't be created and the
  // system answers "Not a directory". The instance from SetUp was made before this.
  Put("share", "a file where the data folder should be");
  synth->pendingDialog = kDialogSaveProject;
  synth->RunPendingDialog();
  fs::create_directories(root / "projects");
  ASSERT_TRUE(dialogs.Choose(PathOf("projects/song.orrinvale")));
  // The project is written in full although remembering its folder fails, and the only box is
  // about the folders.
  EXPECT_EQ(Content("projects/song.orrinvale"), Saved(*synth));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Failed to save the remembered folders\n" + PathOf("share/Orrinvale/dialogdirs.txt") +
                                     "\n\nNot a directory");
}

TEST_F(OrrinvaleStateTest, ADialogRunsOnceAndARequestWhileItIsOpenIsIgnored) {
  synth->pendingDialog = kDialogOpenSample;
  synth->RunPendingDialog();
  synth->pendingDialog = kDialogSaveProject;
  synth->RunPendingDialog();
  // The second request is dropped, not queued: the field is cleared although no dialog was opened
  // for it.
  EXPECT_EQ(synth->pendingDialog, kDialogNone);
  EXPECT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.OpenCount(), 1u);

  // Once the open dialog is answered, even by cancelling, a new request is served again.
  ASSERT_TRUE(dialogs.Cancel());
  synth->pendingDialog = kDialogSaveProject;
  synth->RunPendingDialog();
  EXPECT_EQ(dialogs.requests.size(), 2u);
}

TEST_F(OrrinvaleStateTest, CancellingChangesNeitherTheFoldersNorTheirFile) {
  // Set on the instance directly, so the file doesn't exist yet and any write during the test
  // would show.
  synth->audioFolder = "/m/";
  synth->projectFolder = "/p/";
  for (const PendingDialog dialog : {kDialogOpenSample, kDialogSaveProject, kDialogOpenProject}) {
    synth->pendingDialog = dialog;
    synth->RunPendingDialog();
    ASSERT_TRUE(dialogs.Cancel());
  }
  EXPECT_EQ(synth->audioFolder, "/m/");
  EXPECT_EQ(synth->projectFolder, "/p/");
  EXPECT_FALSE(DialogDirsWritten());
  // A remembered audio folder goes before the user's music folder, which is used when none is
  // remembered.
  EXPECT_EQ(dialogs.requests[0].initialFolder, "/m/");
}

TEST_F(OrrinvaleStateTest, AnAnswerAfterTheInstanceIsGoneIsDropped) {
  synth->pendingDialog = kDialogSaveProject;
  synth->RunPendingDialog();
  synth.reset();
  // The dialog outlives the instance and still takes an answer. The code that handles it must
  // notice that the instance is gone before it touches it, and so writes neither file.
  ASSERT_TRUE(dialogs.Choose(PathOf("late.orrinvale")));
  EXPECT_FALSE(fs::exists(root / "late.orrinvale"));
  EXPECT_FALSE(DialogDirsWritten());
}

// --- Samples by path ---

TEST_F(OrrinvaleStateTest, AnAudioFileChosenInTheDialogLoadsAndItsFolderIsRemembered) {
  PutWav("music/x/pad.wav", 64);
  synth->pendingDialog = kDialogOpenSample;
  synth->RunPendingDialog();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  const platform::FileDialogRequest& open = dialogs.requests[0];
  EXPECT_FALSE(open.save);
  // No audio folder is remembered yet, so the dialog starts in the user's music folder.
  EXPECT_EQ(open.initialFolder, folders.music);
  EXPECT_EQ(open.defaultExtension, "wav");
  ASSERT_EQ(open.filters.size(), 2u);
  EXPECT_EQ(open.filters[0].description, "Audio files (wav, aiff, mp3, flac)");
  EXPECT_EQ(open.filters[0].patterns,
            (std::vector<std::string>{"*.wav", "*.aif", "*.aiff", "*.aifc", "*.mp3", "*.flac"}));
  EXPECT_EQ(open.filters[1].description, "All files");

  // Drops what was sent to the page earlier, so that the list below holds the messages of this
  // load.
  host->scripts.clear();
  ASSERT_TRUE(dialogs.Choose(PathOf("music/x/pad.wav")));
  // Tag 1 tells whether the load worked, with a byte of 1 for success, and tag 4 follows with the
  // name to show.
  EXPECT_EQ(TakeMessages(), (std::vector<PageMessage>{{1, "\x01"}, {4, "pad.wav"}}));
  EXPECT_EQ(ActiveSampleLength(), 64);
  EXPECT_EQ(synth->samplePath, PathOf("music/x/pad.wav"));
  EXPECT_EQ(synth->audioFolder, PathOf("music/x/"));
  // The audio folder is on the first line, and the second stays empty as no project folder is
  // known.
  EXPECT_EQ(DialogDirsFile(), PathOf("music/x/") + "\n\n");
}

TEST_F(OrrinvaleStateTest, AFileThatDoesNotLoadKeepsThePreviousSampleAndClearsThePath) {
  PutWav("pad.wav", 64);
  synth->LoadSampleFile(PathOf("pad.wav").c_str());
  Put("notes.txt", "not audio");
  // Opening a pipe for reading waits until someone writes to it, so a loader that opened it like a
  // plain file would hang here. /dev/zero below would never end, and PathOf("") is the temporary
  // folder itself.
  ASSERT_EQ(mkfifo(PathOf("pipe.wav").c_str(), 0600), 0);
  for (const std::string& path : {PathOf("missing.wav"), PathOf("notes.txt"), PathOf("pipe.wav"),
                                  std::string("/dev/zero"), PathOf("")}) {
    // Set again for each path, as the round before has cleared it.
    synth->samplePath = PathOf("pad.wav");
    host->scripts.clear();
    synth->LoadSampleFile(path.c_str());
    // A byte of 0 reports the failure, and no name follows. The string is built with a length
    // because the literal "\0" would give empty text.
    EXPECT_EQ(TakeMessages(), (std::vector<PageMessage>{{1, std::string(1, '\0')}})) << path;
    EXPECT_EQ(synth->samplePath, "") << path;
    // The sample loaded first stays active, although its path is no longer kept.
    EXPECT_EQ(ActiveSampleLength(), 64) << path;
  }
}

TEST_F(OrrinvaleStateTest, TheSampleNameIsTheTextAfterTheLastSeparatorOfEitherKind) {
  // On this platform a backslash is an ordinary character, so this is one file named
  // "pads\warm.wav", not a file in a folder. The name shown still starts after the backslash.
  PutWav("pads\\warm.wav", 8);
  host->scripts.clear();
  synth->LoadSampleFile(PathOf("pads\\warm.wav").c_str());
  EXPECT_EQ(TakeMessages(), (std::vector<PageMessage>{{1, "\x01"}, {4, "warm.wav"}}));

  // The idle tick passes samplePath itself.
  synth->LoadSampleFile(synth->samplePath.c_str());
  // The argument pointed into the very string that the call rewrites. The path has to be copied
  // before samplePath is cleared or assigned, or the load would work on changed or freed text.
  EXPECT_EQ(synth->samplePath, PathOf("pads\\warm.wav"));
}

// --- Remembered folders ---

TEST_F(OrrinvaleStateTest, TheRememberedFoldersAreReadWhenAnInstanceIsMade) {
  struct Case {
    std::string content;
    const char* audio;
    const char* project;
  };
  // In turn: line ends with a carriage return, which is dropped; a missing second line; a first
  // line without an end; and a file one byte over the limit, which is ignored whole, not cut.
  const Case cases[] = {
      {"/m/a/\r\n/d/b/\r\n", "/m/a/", "/d/b/"},
      {"/m/a/\n", "/m/a/", ""},
      {"/m/a", "/m/a", ""},
      {std::string(kMaxDialogDirsBytes + 1, '/'), "", ""},
  };
  for (const Case& c : cases) {
    // Written before the instance is made, since that is when the file is read.
    Put("share/Orrinvale/dialogdirs.txt", c.content);
    std::unique_ptr<Orrinvale> made = MakeSynth();
    EXPECT_EQ(made->audioFolder, c.audio) << c.content.substr(0, 20);
    EXPECT_EQ(made->projectFolder, c.project) << c.content.substr(0, 20);
  }
}

TEST_F(OrrinvaleStateTest, WithoutPerUserFoldersNothingIsReadOrWritten) {
  plugkit::InstanceContext withoutFolders = Context();
  // The other services stay in place, so the dialogs still work and just have no folder to start
  // in.
  withoutFolders.services.userFolders = nullptr;
  std::unique_ptr<Orrinvale> made = MakeSynth(withoutFolders);
  std::string path = "old";
  EXPECT_FALSE(made->DialogDirsPath(path));
  // The text is emptied on failure too, so a caller can't go on with an old path.
  EXPECT_EQ(path, "");
  EXPECT_FALSE(made->SaveDialogDirs());
  made->pendingDialog = kDialogOpenProject;
  made->RunPendingDialog();
  EXPECT_EQ(dialogs.requests.back().initialFolder, "");
}

}  // namespace
