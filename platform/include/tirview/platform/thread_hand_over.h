#pragma once
// How work is best cut for worker threads on this system.

#include <cstddef>

namespace tirview::platform {

/// The records best handed to a worker thread at once here: where waking a thread is a round
/// trip through the system, larger chunks wake it less often.
std::size_t PreferredChunkRecords();

}  // namespace tirview::platform
