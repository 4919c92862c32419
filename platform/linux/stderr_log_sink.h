#pragma once

#include "platform/log_sink.h"

namespace platform {

// Log lines on standard error, "orrinvale <level>: <text>", from the given
// level up. Each line is written in one call, so lines of several threads
// do not mix.
class StderrLogSink final : public LogSink {
 public:
  // The level that ORRINVALE_LOG names (debug, info, warning or error);
  // warning when it is unset or names none of them.
  static LogLevel LevelFromEnvironment();

  explicit StderrLogSink(LogLevel minimum);

  bool Accepts(LogLevel level) const override;
  void Write(LogLevel level, const char* text) override;

 private:
  const LogLevel minimum_;
};

}  // namespace platform
