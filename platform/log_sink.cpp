/*
 * Converts log levels to names and back, and turns the exception being handled into one line of
 * text for a sink. LogCaughtException formats through DescribeCaughtException into a fixed buffer,
 * then writes only if the sink accepts errors.
 */
#include "platform/log_sink.h"

#include <strings.h>

#include <cstdio>
#include <exception>
#include <initializer_list>

namespace platform {

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the enumerators.
  return "error";
}

LogLevel LogLevelFromName(const char* name, LogLevel fallback) {
  if (name == nullptr) return fallback;
  // A level has to be in this list for its name to be recognised.
  for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
    if (strcasecmp(name, LogLevelName(level)) == 0) return level;
  }
  return fallback;
}

void DescribeCaughtException(const char* boundary, char* out, std::size_t size) noexcept {
  if (out == nullptr || size == 0) return;
  const std::exception_ptr caught = std::current_exception();
  try {
    // Rethrowing lets the handlers below sort the exception by type; with none in flight the next
    // line runs instead.
    if (caught) std::rethrow_exception(caught);
    std::snprintf(out, size, "%s: caught nothing", boundary);
  } catch (const std::exception& error) {
    std::snprintf(out, size, "%s: caught %s", boundary, error.what());
  } catch (...) {
    std::snprintf(out, size, "%s: caught an exception that is not a std::exception", boundary);
  }
}

void LogCaughtException(LogSink* sink, const char* boundary) noexcept {
  if (sink == nullptr) return;
  // Holds 511 characters and the terminator; snprintf cuts longer text.
  char text[512];
  DescribeCaughtException(boundary, text, sizeof text);
  try {
    if (sink->Accepts(LogLevel::Error)) sink->Write(LogLevel::Error, text);
  } catch (...) {
    // A sink that fails loses its line.
  }
}

}  // namespace platform
