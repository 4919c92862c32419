/*
 * Covers logging from the level name to the written line: how a name is read, which levels
 * StderrLogSink lets through and in what form, and how ORRINVALE_LOG chooses the level. It also
 * checks that LogCaughtException turns whatever is in flight into one Error line. The environment
 * test changes a variable of the whole process and removes it at its end.
 */
#include "platform/log_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/fake/recording_log_sink.h"
#include "platform/linux/stderr_log_sink.h"

namespace platform {
namespace {

TEST(LogLevelTest, NamesReadInAnyCaseAndAnythingElseFallsBack) {
  struct Case {
    const char* name;
    LogLevel level;
  };
  // Letter case is ignored, but nothing else: "warn" and "debug " with its blank fall back, as
  // does a null name.
  const Case cases[] = {{"debug", LogLevel::Debug},     {"INFO", LogLevel::Info},  {"Warning", LogLevel::Warning},
                        {"error", LogLevel::Error},     {"", LogLevel::Info},      {"warn", LogLevel::Info},
                        {"debug ", LogLevel::Info},     {nullptr, LogLevel::Info}};
  for (const Case& c : cases) {
    EXPECT_EQ(LogLevelFromName(c.name, LogLevel::Info), c.level) << (c.name ? c.name : "(null)");
  }
}

TEST(StderrLogSinkTest, WritesOneLineFromItsLevelUp) {
  StderrLogSink sink(LogLevel::Info);
  EXPECT_FALSE(sink.Accepts(LogLevel::Debug));
  EXPECT_TRUE(sink.Accepts(LogLevel::Error));
  testing::internal::CaptureStderr();
  // Write applies the level itself, so a caller need not ask Accepts first.
  sink.Write(LogLevel::Debug, "hidden");
  sink.Write(LogLevel::Info, "editor opened");
  sink.Write(LogLevel::Error, "page message: caught x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "orrinvale info: editor opened\norrinvale error: page message: caught x\n");
}

TEST(StderrLogSinkTest, TheEnvironmentSetsTheLevelAndWarningIsTheDefault) {
  ::unsetenv("ORRINVALE_LOG");
  EXPECT_EQ(StderrLogSink::LevelFromEnvironment(), LogLevel::Warning);
  ::setenv("ORRINVALE_LOG", "debug", 1);
  EXPECT_EQ(StderrLogSink::LevelFromEnvironment(), LogLevel::Debug);
  ::setenv("ORRINVALE_LOG", "loud", 1);
  EXPECT_EQ(StderrLogSink::LevelFromEnvironment(), LogLevel::Warning);
  ::unsetenv("ORRINVALE_LOG");
}

TEST(LogCaughtExceptionTest, NamesTheBoundaryAndWhatWasThrown) {
  RecordingLogSink sink;
  try {
    throw std::runtime_error("disk full");
  } catch (...) {
    // Called inside the catch block, because the exception is not passed and can be found only
    // while it is being handled.
    LogCaughtException(&sink, "file dialog");
  }
  try {
    throw 42;
  } catch (...) {
    LogCaughtException(&sink, "web message");
    // A null sink is accepted and adds no line to the list.
    LogCaughtException(nullptr, "web message");
  }
  EXPECT_EQ(sink.Texts(LogLevel::Error),
            (std::vector<std::string>{"file dialog: caught disk full",
                                      "web message: caught an exception that is not a std::exception"}));
}

}  // namespace
}  // namespace platform
