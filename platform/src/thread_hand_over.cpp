#include "tirview/platform/thread_hand_over.h"

namespace tirview::platform {

// Measured on 1,000,000 records: on Linux a hand-over costs next to nothing and more threads
// keep gaining up to the memory's speed; under Windows (Wine's too) each wait and wake-up
// goes through the system, so beyond four threads the hand-overs cost more than they save.
WorkShares PreferredWorkShares() {
#ifdef _WIN32
  return {32768, 4};
#else
  return {8192, 8};
#endif
}

}  // namespace tirview::platform
