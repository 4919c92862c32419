#pragma once

#include <atomic>
#include <cstdarg>
#include <thread>

#include "platform/log_sink.h"

namespace plugkit {

// The log of one plug-in object. The deliverable points it at its host's
// log (or standard error); until then, and whenever the sink does not want
// a level, lines cost no formatting and go nowhere. Lines are refused on
// the thread that runs the object's audio step while it runs, so the audio
// thread never reaches a sink: it formats nothing, locks nothing and makes
// no system call here.
class InstanceLog {
 public:
  // Marks the calling thread as the one running the audio step, for the
  // scope's life. Only the audio step opens one; they do not nest.
  class AudioStepScope {
   public:
    explicit AudioStepScope(InstanceLog& log);
    ~AudioStepScope();
    AudioStepScope(const AudioStepScope&) = delete;
    AudioStepScope& operator=(const AudioStepScope&) = delete;

   private:
    InstanceLog& log_;
  };

  InstanceLog() = default;
  InstanceLog(const InstanceLog&) = delete;
  InstanceLog& operator=(const InstanceLog&) = delete;

  // Any thread; the sink is swapped atomically, so a line being written
  // goes to the old sink or the new one. nullptr sends lines nowhere. The
  // sink must outlive its use here.
  void PointAt(platform::LogSink* sink);
  platform::LogSink* Sink() const { return sink_.load(std::memory_order_acquire); }

  // Any thread (refused on the audio step's): one printf-formatted line,
  // cut at 1023 bytes.
  void Write(platform::LogLevel level, const char* format, ...) const noexcept __attribute__((format(printf, 3, 4)));
  // A debug line "<function>:<line>: <text>" for the framework's trace
  // points.
  void Trace(const char* function, int line, const char* format, ...) const noexcept
      __attribute__((format(printf, 4, 5)));
  // Inside a catch handler of a boundary nothing may cross: an error line
  // naming the boundary and what was caught.
  void WriteCaught(const char* boundary) const noexcept;

  // Whether the calling thread runs the audio step now.
  bool OnAudioStepThread() const;
  // Lines the audio step's thread tried to write and was refused.
  int RefusedOnAudioStep() const { return refusedOnAudioStep_.load(std::memory_order_relaxed); }

 private:
  // False when the line would go nowhere; counts a refusal on the audio step.
  bool Wants(platform::LogLevel level) const noexcept;
  void WriteFormatted(platform::LogLevel level, const char* prefix, const char* format, va_list args) const noexcept;

  std::atomic<platform::LogSink*> sink_{nullptr};
  std::atomic<std::thread::id> audioStepThread_{};
  mutable std::atomic<int> refusedOnAudioStep_{0};
  static_assert(std::atomic<std::thread::id>::is_always_lock_free);
};

}  // namespace plugkit
