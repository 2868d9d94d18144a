#pragma once
// How the programs meet the limits the system sets a process.

namespace tirview::platform {

/// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, reported as any write
/// failure, instead of the signal ending the process with the work and the edits in it.
void IgnoreFileSizeSignal();

}  // namespace tirview::platform
