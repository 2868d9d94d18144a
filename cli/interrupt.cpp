#include "interrupt.h"

namespace tirview::cli {

// A signal handler may only touch a lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<bool> interrupted{false};

}  // namespace tirview::cli
