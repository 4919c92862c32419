/*
 * Exercises a log that formats lines and hands them to whatever sink it points at. The fixture
 * points it at a recording sink before each test, and the tests then compare the recorded texts
 * and levels. A thread inside an audio step scope is the exception: its lines are counted and
 * dropped.
 */
#include "core/instance_log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/recording_log_sink.h"
#include "tests/support/allocation_guard.h"

namespace plugkit {
namespace {

using platform::LogLevel;

class InstanceLogTest : public testing::Test {
 protected:
  void SetUp() override { log.PointAt(&sink); }

  // Declared before the log, so it is destroyed after it and the log's pointer does not outlive
  // its target.
  platform::RecordingLogSink sink;
  InstanceLog log;
};

TEST_F(InstanceLogTest, LinesGoToTheSinkPointedAtFromItsLevelUp) {
  log.Write(LogLevel::Info, "sample %s loaded in %d ms", "pad.wav", 12);
  log.Trace("plugkit::Thing::Do", 42, "idx:%i", 3);
  // The threshold sits in the sink. Trace lines carry Debug, so Warning stops them too.
  sink.minimum = LogLevel::Warning;
  log.Write(LogLevel::Info, "not wanted");
  log.Trace("plugkit::Thing::Do", 43, "not wanted");
  log.Write(LogLevel::Error, "wanted");
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"sample pad.wav loaded in 12 ms", "plugkit::Thing::Do:42: idx:3",
                                                     "wanted"}));
  EXPECT_EQ(sink.Lines()[1].level, LogLevel::Debug);

  platform::RecordingLogSink other;
  log.PointAt(&other);
  log.Write(LogLevel::Error, "moved");
  log.PointAt(nullptr);
  log.Write(LogLevel::Error, "nowhere");
  EXPECT_EQ(other.Texts(), std::vector<std::string>{"moved"});
  EXPECT_EQ(sink.Texts().size(), 3u);
}

TEST_F(InstanceLogTest, ALongLineIsCutAnd1023BytesStay) {
  const std::string longText(3000, 'x');
  log.Write(LogLevel::Error, "%s", longText.c_str());
  ASSERT_EQ(sink.Texts().size(), 1u);
  EXPECT_EQ(sink.Texts()[0], std::string(1023, 'x'));
}

TEST_F(InstanceLogTest, WriteCaughtNamesTheBoundaryAndTheException) {
  try {
    throw std::out_of_range("index 9");
  } catch (...) {
    // No exception is passed in, so the call has to sit inside the handler, where the exception is
    // still current.
    log.WriteCaught("page message");
  }
  EXPECT_EQ(sink.Texts(LogLevel::Error), std::vector<std::string>{"page message: caught index 9"});
}

// The audio step's thread reaches no sink and allocates nothing, while
// another thread still logs.
TEST_F(InstanceLogTest, TheAudioStepsThreadIsRefusedWhileItRunsAndOthersAreNot) {
  {
    const InstanceLog::AudioStepScope audio(log);
    EXPECT_TRUE(log.OnAudioStepThread());
    {
      // The guard ends before the thread below starts, since creating a std::thread may allocate.
      const testsupport::AllocationGuard guard;
      log.Write(LogLevel::Error, "from the audio thread %d", 1);
      log.Trace("plugkit::IEditorDelegate::OnParamChange", 1, "idx:%i", 0);
      EXPECT_EQ(guard.Allocations(), 0);
    }
    std::thread ui([this] {
      EXPECT_FALSE(log.OnAudioStepThread());
      log.Write(LogLevel::Error, "from the UI thread");
    });
    ui.join();
  }
  EXPECT_FALSE(log.OnAudioStepThread());
  log.Write(LogLevel::Error, "after the step");
  // One Write and one Trace were refused; the count outlives the scope.
  EXPECT_EQ(log.RefusedOnAudioStep(), 2);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"from the UI thread", "after the step"}));
}

}  // namespace
}  // namespace plugkit
