/*
 * Keeps log lines behind one mutex; both readers return copies made under the lock, so a test can
 * examine them while other threads go on writing.
 */
#include "platform/fake/recording_log_sink.h"

namespace platform {

void RecordingLogSink::Write(LogLevel level, const char* text) {
  const std::lock_guard guard(mutex_);
  // Null text is stored as an empty string, since a std::string must not be built from null.
  lines_.push_back(Line{level, text != nullptr ? text : "", std::this_thread::get_id()});
}

std::vector<RecordingLogSink::Line> RecordingLogSink::Lines() const {
  const std::lock_guard guard(mutex_);
  return lines_;
}

std::vector<std::string> RecordingLogSink::Texts(LogLevel atLeast) const {
  const std::lock_guard guard(mutex_);
  std::vector<std::string> texts;
  for (const Line& line : lines_) {
    if (line.level >= atLeast) texts.push_back(line.text);
  }
  return texts;
}

}  // namespace platform
