#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log_sink.h"

namespace platform {

// A LogSink that keeps every line with the thread it came from, for tests.
// Accepts every level unless told otherwise; any thread may write.
class RecordingLogSink final : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string text;
    std::thread::id thread;
  };

  bool Accepts(LogLevel level) const override { return level >= minimum; }
  void Write(LogLevel level, const char* text) override;

  std::vector<Line> Lines() const;
  // The texts of the lines of at least this level, in order.
  std::vector<std::string> Texts(LogLevel atLeast = LogLevel::Debug) const;

  LogLevel minimum = LogLevel::Debug;

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace platform
