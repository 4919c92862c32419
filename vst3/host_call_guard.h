#pragma once

#include "core/instance_log.h"

namespace plugkit {

// A host's call into the plug-in is a boundary no exception may cross: one
// that escapes the call (an allocation that fails, say) is logged as caught
// at that boundary, and the call answers `failed`. Any thread, the host
// call's own; not for the audio step, whose log refuses the line.
template <typename Result, typename Call>
Result GuardHostCall(const InstanceLog& log, const char* boundary, Result failed, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    log.WriteCaught(boundary);
    return failed;
  }
}

}  // namespace plugkit
