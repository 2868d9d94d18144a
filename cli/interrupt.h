#pragma once
// The stop request of Ctrl+C or a kill, shared by the signal handler and every dump path.

#include <atomic>

namespace tirview::cli {

/// Set from a signal handler: the dump stops soon after, writing nothing more.
extern std::atomic<bool> interrupted;

}  // namespace tirview::cli
