/*
 * Returns at once without reading the format or its arguments.
 */
#include "core/write_trace.h"

namespace plugkit {

void WriteTrace(const char*, int, const char*, ...) {}

}  // namespace plugkit
