/*
 * Writes log lines to standard error, dropping those below a minimum level fixed at construction.
 */
#include "platform/linux/stderr_log_sink.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

LogLevel StderrLogSink::LevelFromEnvironment() {
  return LogLevelFromName(std::getenv("ORRINVALE_LOG"), LogLevel::Warning);
}

StderrLogSink::StderrLogSink(LogLevel minimum) : minimum_(minimum) {}

bool StderrLogSink::Accepts(LogLevel level) const { return level >= minimum_; }

void StderrLogSink::Write(LogLevel level, const char* text) {
  if (!Accepts(level)) return;
  // A null text prints as an empty one, because passing null to %s is undefined.
  std::fprintf(stderr, "orrinvale %s: %s\n", LogLevelName(level), text != nullptr ? text : "");
}

}  // namespace platform
