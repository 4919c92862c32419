/*
 * Maps each log level to the CLAP severity of the same name and passes the text on to the host
 * proxy. The minimum is tested in Accepts alone, so Write forwards whatever level it is given.
 */
#include "clap/clap_host_log_sink.h"

#include "clap/clap_host_proxy.h"

namespace plugkit {

ClapHostLogSink::ClapHostLogSink(const ClapHostProxy& host, platform::LogLevel minimum)
    : host_(host), minimum_(minimum) {}

bool ClapHostLogSink::Accepts(platform::LogLevel level) const { return level >= minimum_; }

void ClapHostLogSink::Write(platform::LogLevel level, const char* text) {
  switch (level) {
    case platform::LogLevel::Debug:
      host_.Log(CLAP_LOG_DEBUG, text);
      return;
    case platform::LogLevel::Info:
      host_.Log(CLAP_LOG_INFO, text);
      return;
    case platform::LogLevel::Warning:
      host_.Log(CLAP_LOG_WARNING, text);
      return;
    case platform::LogLevel::Error:
      host_.Log(CLAP_LOG_ERROR, text);
      return;
  }
}

}  // namespace plugkit
