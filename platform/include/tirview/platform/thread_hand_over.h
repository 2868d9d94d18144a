#pragma once
// How work is best cut for worker threads on this system.

#include <cstddef>

namespace tirview::platform {

/// How a run of records is best shared among worker threads here.
struct WorkShares {
  std::size_t chunk_records;  // records handed to a worker at once
  unsigned most_workers;      // more threads than this gain nothing
};

/// The shares that suit this system: where waking a thread is a round trip through the
/// system, fewer threads with larger chunks wake less often.
WorkShares PreferredWorkShares();

}  // namespace tirview::platform
