/*
 * Filters, formats and hands on the log lines of one plug-in object. Each public write passes
 * Wants first, which turns away the audio step's thread before the sink is touched; only then is
 * the line built in a stack buffer by WriteFormatted. The sink pointer and the marked thread id
 * are atomics, so the sink may be changed while other threads write.
 */
#include "core/instance_log.h"

#include <cstdarg>
#include <cstdio>

namespace plugkit {
namespace {

constexpr int kLineBytes = 1024;

}  // namespace

InstanceLog::AudioStepScope::AudioStepScope(InstanceLog& log) : log_(log) {
  // Relaxed order is enough: a thread compares the stored id only with its own, and it sees its
  // own stores in order.
  log_.audioStepThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

InstanceLog::AudioStepScope::~AudioStepScope() {
  log_.audioStepThread_.store(std::thread::id{}, std::memory_order_relaxed);
}

void InstanceLog::PointAt(platform::LogSink* sink) { sink_.store(sink, std::memory_order_release); }

bool InstanceLog::OnAudioStepThread() const {
  return audioStepThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool InstanceLog::Wants(platform::LogLevel level) const noexcept {
  if (OnAudioStepThread()) {
    refusedOnAudioStep_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  platform::LogSink* sink = Sink();
  return sink != nullptr && sink->Accepts(level);
}

void InstanceLog::WriteFormatted(platform::LogLevel level, const char* prefix, const char* format,
                                 va_list args) const noexcept {
  char line[kLineBytes];
  int used = prefix != nullptr ? std::snprintf(line, sizeof line, "%s", prefix) : 0;
  if (used < 0) used = 0;
  // A prefix of 8 characters leaves 1016 bytes: 1015 characters of text and the NUL.
  if (used < kLineBytes) std::vsnprintf(line + used, sizeof line - static_cast<std::size_t>(used), format, args);
  platform::LogSink* sink = Sink();
  // The sink is loaded again here, since PointAt may have cleared it after Wants looked.
  if (sink == nullptr) return;
  try {
    sink->Write(level, line);
  } catch (...) {
    // A sink that fails loses its line; the caller goes on.
  }
}

void InstanceLog::Write(platform::LogLevel level, const char* format, ...) const noexcept {
  if (!Wants(level)) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(level, nullptr, format, args);
  va_end(args);
}

void InstanceLog::Trace(const char* function, int line, const char* format, ...) const noexcept {
  if (!Wants(platform::LogLevel::Debug)) return;
  char prefix[256];
  std::snprintf(prefix, sizeof prefix, "%s:%d: ", function, line);
  va_list args;
  va_start(args, format);
  WriteFormatted(platform::LogLevel::Debug, prefix, format, args);
  va_end(args);
}

void InstanceLog::WriteCaught(const char* boundary) const noexcept {
  if (!Wants(platform::LogLevel::Error)) return;
  char text[512];
  platform::DescribeCaughtException(boundary, text, sizeof text);
  // Passed through %s because a percent sign in the text would otherwise be read as a format.
  Write(platform::LogLevel::Error, "%s", text);
}

}  // namespace plugkit
