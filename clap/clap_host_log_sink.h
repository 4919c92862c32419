#pragma once

#include "platform/log_sink.h"

namespace plugkit {

class ClapHostProxy;

// A plug-in object's log lines of `minimum` and above into its host's
// clap_host_log (standard error when the host has none). The framework's
// trace points write debug lines, which hosts are spared by default. Any
// thread: CLAP's host log is thread-safe, and the object's log never
// writes from its audio step.
class ClapHostLogSink final : public platform::LogSink {
 public:
  explicit ClapHostLogSink(const ClapHostProxy& host, platform::LogLevel minimum = platform::LogLevel::Info);

  bool Accepts(platform::LogLevel level) const override;
  void Write(platform::LogLevel level, const char* text) override;

 private:
  const ClapHostProxy& host_;
  const platform::LogLevel minimum_;
};

}  // namespace plugkit
