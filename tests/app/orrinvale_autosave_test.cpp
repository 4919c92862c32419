// The standalone build's autosave in the synthesizer: armed by the first
// page load, written within about a second of a change and at most once a
// second, restored on the next start and on page reloads, written at the
// end, never left half written (a program killed while writing, a full
// disk), and after a failure tried again a second later, reported once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/fake/fake_ui_scheduler.h"
#include "platform/fake/recording_log_sink.h"
#include "platform/fake/fake_user_folders.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "synth/project_file.h"
#include "synth/synth_state_chunk.h"
#include "tests/support/folder_fixture.h"

namespace {

using namespace std::chrono_literals;

// The fakes belong to the fixture and outlast the synthesizers, so two Start() calls in one test
// act as two runs of the program over the same folder and log.
class OrrinvaleAutosaveTest : public testsupport::FolderFixture {
 protected:
  OrrinvaleAutosaveTest() : FolderFixture("autosave-") { folders.localAppData = folder.string(); }

  // Announces the parameters but does not load the page: the autosave stays unarmed until the test
  // calls HandlePageLoaded().
  std::unique_ptr<Orrinvale> Start() {
    plugkit::InstanceContext context;
    context.services.userFolders = &folders;
    context.services.uiScheduler = &scheduler;
    context.services.logSink = &log;
    auto synth = std::make_unique<Orrinvale>(context);
    synth->AnnounceAllParams(plugkit::ChangeOrigin::Reset);
    return synth;
  }
  std::string Path() const { return AutosaveFilePath(&folders); }
  bool Exists() const { return std::filesystem::exists(Path()); }
  // Idle ticks for at most ms, until done.
  template <class Done>
  bool TickUntil(Orrinvale& synth, Done done, std::chrono::milliseconds limit = 2000ms) {
    // done is asked before each tick, so a condition that already holds costs none. Two seconds
    // leave room for the one-second spacing of the writes.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      synth.OnIdleTick();
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // In the parameter's own units, while SetParamFromView takes 0 to 1: 0.6 from the view reads
  // 60.0 here.
  double Volume(const Orrinvale& synth) const { return synth.params[kParamVolume]->value.load(); }
  // The file read back as a project: a whole state chunk.
  bool FileIsWhole() const {
    plugkit::StateChunk chunk;
    return ReadProjectFile(Path(), chunk) &&
           ReadSynthStateChunk(chunk, 0, kOrrinvaleParamCount).kind == SynthStateKind::kCurrent;
  }

  platform::FakeUserFolders folders;
  platform::FakeUiScheduler scheduler;
  platform::RecordingLogSink log;
};

TEST_F(OrrinvaleAutosaveTest, TheFirstChangeAfterThePageLoadIsWrittenWithinASecondAndRestoredNextTime) {
  EXPECT_EQ(Path(), folder.string() + "/Orrinvale/autosave.orrinvale");
  {
    std::unique_ptr<Orrinvale> synth = Start();
    synth->SetParamFromView(kParamVolume, 0.25);
    synth->OnIdleTick();
    EXPECT_FALSE(synth->autosaveDirty) << "nothing counts before the first page load";
    synth->HandlePageLoaded();
    EXPECT_TRUE(synth->autosaveArmed);
    EXPECT_FALSE(synth->autosaveDirty) << "the announcement and the load do not count";
    synth->SetParamFromView(kParamVolume, 0.6);
    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(TickUntil(*synth, [&] { return Exists(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - changed, 1200ms);
    EXPECT_TRUE(FileIsWhole());
    synth->HandleMessage(5, 0, 5, "views");  // the page stores its view state
    EXPECT_TRUE(synth->autosaveDirty);
    synth->WritePendingAutosave();
  }
  std::unique_ptr<Orrinvale> next = Start();
  // A synthesizer that is only started has another volume, so the 60.0 below comes with the page
  // load.
  EXPECT_NE(Volume(*next), 60.0);
  next->HandlePageLoaded();
  EXPECT_DOUBLE_EQ(Volume(*next), 60.0);
  EXPECT_EQ(next->pageState, "views");
  EXPECT_FALSE(next->autosaveDirty);
}

TEST_F(OrrinvaleAutosaveTest, AKnobMovedOnAndOnIsWrittenAboutOnceASecondAndOnceMoreAfterwards) {
  std::unique_ptr<Orrinvale> synth = Start();
  synth->HandlePageLoaded();
  // Each attempt sets lastAutosaveMs, so the distinct values count the attempts, plus the starting
  // value if a tick passes before the first one. Writes at about 0, 1 and 2 seconds of the 2.5
  // give three; the bounds allow one either way.
  std::set<double> writes;
  const auto end = std::chrono::steady_clock::now() + 2500ms;
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    synth->SetParamFromView(kParamVolume, (i % 100) / 100.0);
    synth->OnIdleTick();
    writes.insert(synth->lastAutosaveMs);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GE(writes.size(), 2u);
  EXPECT_LE(writes.size(), 4u);
  EXPECT_TRUE(synth->autosaveDirty) << "the last change is still due";
  ASSERT_TRUE(TickUntil(*synth, [&] { return !synth->autosaveDirty; }));
}

TEST_F(OrrinvaleAutosaveTest, AReloadKeepsTheChangeOfTheLastSecondAndTheEndWritesWhatIsDue) {
  std::unique_ptr<Orrinvale> synth = Start();
  synth->HandlePageLoaded();
  synth->SetParamFromView(kParamVolume, 0.3);
  // Uses up this second's write, so the 0.7 that follows is only in memory when the page reloads.
  // Restoring the file as it stands would fall back to 30.
  synth->WritePendingAutosave();
  synth->SetParamFromView(kParamVolume, 0.7);
  synth->HandlePageLoaded();  // within the second: the file still had 0.3
  EXPECT_DOUBLE_EQ(Volume(*synth), 70.0);
  EXPECT_TRUE(synth->autosaveDirty) << "the reload's load counts as a change";
  synth->SetParamFromView(kParamVolume, 0.9);
  // No tick runs between the change and the end, so the 90 found by the next start was written
  // during destruction.
  synth.reset();
  std::unique_ptr<Orrinvale> next = Start();
  next->HandlePageLoaded();
  EXPECT_DOUBLE_EQ(Volume(*next), 90.0);
}

TEST_F(OrrinvaleAutosaveTest, AnEmptyOrForeignFileLoadsNothing) {
  std::filesystem::create_directories(PathOf("Orrinvale"));
  Put("Orrinvale/autosave.orrinvale", "");
  std::unique_ptr<Orrinvale> synth = Start();
  const double volume = Volume(*synth);
  synth->HandlePageLoaded();
  EXPECT_EQ(Volume(*synth), volume);
  Put("Orrinvale/autosave.orrinvale", "not a state at all");
  synth->HandlePageLoaded();
  EXPECT_EQ(Volume(*synth), volume);
}

TEST_F(OrrinvaleAutosaveTest, AFullDiskLeavesThePreviousFileWholeAndTheWriteIsTriedAgain) {
  std::unique_ptr<Orrinvale> synth = Start();
  synth->HandlePageLoaded();
  synth->SetParamFromView(kParamVolume, 0.4);
  synth->WritePendingAutosave();
  const std::string before = Content("Orrinvale/autosave.orrinvale");
  ASSERT_FALSE(before.empty());

  // No file may grow beyond 64 bytes now, as on a disk that is full.
  signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit full = previous;
  // Only the soft limit is lowered; the hard one stays, so the process may raise the soft one
  // again afterwards.
  full.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  synth->SetParamFromView(kParamVolume, 0.8);
  synth->WritePendingAutosave();
  // Runs under the limit too, so a retry here would also fail. The checks wait until the limit is
  // lifted, as it applies to every file the process writes.
  synth->OnIdleTick();
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(Content("Orrinvale/autosave.orrinvale"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("Orrinvale")), {}), 1) << "no partial file stays";
  EXPECT_TRUE(synth->autosaveDirty) << "still due";
  ASSERT_TRUE(TickUntil(*synth, [&] { return !synth->autosaveDirty; })) << "written on a later tick";
  std::unique_ptr<Orrinvale> next = Start();
  next->HandlePageLoaded();
  EXPECT_DOUBLE_EQ(Volume(*next), 80.0);
}

TEST_F(OrrinvaleAutosaveTest, AFailedWriteIsTriedAgainASecondLaterAndReportedOncePerFailingRun) {
  std::unique_ptr<Orrinvale> synth = Start();
  double now = 0.0;
  synth->autosaveClockMs = [&now] { return now; };
  synth->HandlePageLoaded();
  // A file where the product's folder belongs: no write can succeed.
  Put("Orrinvale", "in the way");
  std::vector<double> attempts;
  const auto tickUntil = [&](double endMs) {
    // Ticks every 50 ms up to and including endMs and leaves now one step past it: after
    // tickUntil(3400) it is 3450, where the next call goes on.
    for (; now <= endMs; now += 50.0) {
      const double before = synth->lastAutosaveMs;
      synth->OnIdleTick();
      // lastAutosaveMs moves on a failed attempt too, which makes the failures countable.
      if (synth->lastAutosaveMs != before) attempts.push_back(now);
    }
  };
  const auto failures = [&] {
    std::vector<std::string> texts = log.Texts(platform::LogLevel::Error);
    return std::count_if(texts.begin(), texts.end(),
                         [](const std::string& text) { return text.find("autosave") != std::string::npos; });
  };

  now = 1200.0;
  synth->SetParamFromView(kParamVolume, 0.3);
  now = 1250.0;
  tickUntil(3400.0);
  // An attempt needs more than 1000 ms since the one before: the tick at 2250 is exactly 1000
  // after 1250 and writes nothing, so the next attempts come at 2300 and 3350.
  EXPECT_EQ(attempts, (std::vector<double>{1250.0, 2300.0, 3350.0}));
  EXPECT_TRUE(synth->autosaveDirty) << "the change is still due";
  EXPECT_EQ(failures(), 1) << "one report for the whole failing run";

  std::filesystem::remove(PathOf("Orrinvale"));
  attempts.clear();
  tickUntil(4500.0);
  // No new change was made: the 0.3 is still due, and 3350 + 1050 gives 4400, the first attempt
  // since the obstacle went.
  EXPECT_EQ(attempts, std::vector<double>{4400.0});
  EXPECT_FALSE(synth->autosaveDirty);
  EXPECT_TRUE(FileIsWhole());

  std::filesystem::remove_all(PathOf("Orrinvale"));
  Put("Orrinvale", "in the way again");
  synth->SetParamFromView(kParamVolume, 0.5);
  attempts.clear();
  tickUntil(6000.0);
  // The change comes at 4550, but the successful write at 4400 counts for the spacing, so the
  // attempt falls on 5450. Another would come at 6450, after the last tick.
  EXPECT_EQ(attempts, (std::vector<double>{5450.0}));
  EXPECT_EQ(failures(), 2) << "a new failure after a success is reported again";
}

TEST_F(OrrinvaleAutosaveTest, AnAutosaveLinkedToAPipeLeavesThePipeAndIsLogged) {
  std::filesystem::create_directories(PathOf("Orrinvale"));
  // A plain open of a pipe for writing waits for a reader, and there is none here, so a write that
  // opened it that way would hang the test.
  ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(PathOf("pipe"), Path());
  std::unique_ptr<Orrinvale> synth = Start();
  synth->HandlePageLoaded();
  synth->SetParamFromView(kParamVolume, 0.3);
  synth->WritePendingAutosave();
  EXPECT_EQ(std::filesystem::status(PathOf("pipe")).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(log.Texts(platform::LogLevel::Error),
            std::vector<std::string>{"the autosave could not be written to \"" + Path() + "\": It is not a regular file"});
}

TEST_F(OrrinvaleAutosaveTest, AProgramKilledWhileWritingLeavesAWholeFile) {
  {
    std::unique_ptr<Orrinvale> synth = Start();
    synth->HandlePageLoaded();
    synth->SetParamFromView(kParamVolume, 0.5);
    synth->WritePendingAutosave();
  }
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child inherits the fixture and so writes to the same path. Its loop has no exit, because
    // returning would let it run on as a second copy of the test program.
    if (child == 0) {
      std::unique_ptr<Orrinvale> writer = Start();
      writer->HandlePageLoaded();
      for (int i = 0;; ++i) {
        writer->SetParamFromView(kParamVolume, (i % 90) / 100.0);
        writer->HandleMessage(5, 0, 11, i % 2 ? "short state" : "a longer st");
        // Does not wait for the one-second spacing, so the child writes again and again and the
        // kill, 2 to 22 ms after the fork, can fall inside a write.
        writer->WritePendingAutosave();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
    kill(child, SIGKILL);
    // Once the child is reaped it can write no more, so the check reads what the kill left.
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(FileIsWhole()) << "round " << round;
  }
}

}  // namespace
