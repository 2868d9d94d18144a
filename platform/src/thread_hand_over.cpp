#include "tirview/platform/thread_hand_over.h"

namespace tirview::platform {

// Measured on 1,000,000 records: on Linux a hand-over costs next to nothing; under Windows
// (Wine's too) each wait and wake-up goes through the system, so a worker is woken for a
// chunk four times as large.
std::size_t PreferredChunkRecords() {
#ifdef _WIN32
  return 32768;
#else
  return 8192;
#endif
}

}  // namespace tirview::platform
