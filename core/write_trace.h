#pragma once

namespace plugkit {

// The framework's trace sink. Trace points pass their qualified function
// name, a line number and a printf format with its arguments. It records
// nothing, so it is safe on the audio thread.
void WriteTrace(const char* function, int line, const char* format, ...);

}  // namespace plugkit
