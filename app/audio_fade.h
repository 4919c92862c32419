#pragma once

namespace plugkit {

// Fades a non-interleaved buffer of `channels` x n samples in place over
// its whole length: by k / n when fading in (from 0 to (n - 1) / n), by
// (n - 1 - k) / n when fading out (from (n - 1) / n to 0), frame k counted
// from 0. Nothing happens without channels, frames or buffer. Audio thread.
void ApplyFade(double* buffer, int channels, int n, bool fadeOut);

}  // namespace plugkit
