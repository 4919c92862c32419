#pragma once

#include <cstddef>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

// Where one plug-in object's log lines go: the host's log, or standard
// error. Called from the UI thread and other threads that may block, never
// from the audio thread.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Whether a line of this level would be kept; lets callers skip the
  // formatting of lines nobody reads.
  virtual bool Accepts(LogLevel level) const = 0;
  // One line of UTF-8 text without its line end.
  virtual void Write(LogLevel level, const char* text) = 0;
};

// "debug", "info", "warning", "error".
const char* LogLevelName(LogLevel level);
// The level of one of those names, in any case; fallback for anything
// else, a missing name included.
LogLevel LogLevelFromName(const char* name, LogLevel fallback);

// Inside a catch handler: "<boundary>: caught <what>" into out (cut to
// size), naming the exception being handled.
void DescribeCaughtException(const char* boundary, char* out, std::size_t size) noexcept;
// Inside a catch handler: that description as an error line of sink, when
// there is one. Nothing escapes.
void LogCaughtException(LogSink* sink, const char* boundary) noexcept;

}  // namespace platform
