#include "tirview/core/system/work_threads.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "tirview/core/system/system_resources.h"

namespace tirview {
namespace {

// The most threads each kind of work gains from, in the order of LongWork. More CPUs than
// the process may use only take turns, so the CPUs are the first bound; these are the second.
// - Packing: up to five threads that read, measure and pack a load's whole batches while the
//   thread that takes them in mostly waits (or pack beside a thread that appends records
//   itself). Loading 10,000,000 records took 0.108 s on 4 CPUs, 0.069 s on 6 and on 8 with
//   five threads, 0.065 s on 8 with eight, whose batches under way took more memory: beyond
//   five the memory is the bound.
// - Find and the filter, the calling thread's share counted: eight CPUs searched 10,000,000
//   lines in two thirds of the time four took; beyond eight a shared machine showed no clear
//   gain or loss, and 16 bounds what was never measured.
// - Save As and tirdump format parts while one thread writes them: on Linux a hand-over costs
//   next to nothing and eight threads reach the memory's speed; under Windows (Wine's too)
//   each wait and wake-up goes through the system, so beyond four the hand-overs cost more
//   than they save.
#ifdef _WIN32
constexpr unsigned kMostThreads[] = {5, 16, 16, 4, 4};
#else
constexpr unsigned kMostThreads[] = {5, 16, 16, 8, 8};
#endif
static_assert(std::size(kMostThreads) == static_cast<std::size_t>(LongWork::kDumping) + 1);

}  // namespace

unsigned WorkThreads(LongWork kind) {
  return std::clamp(UsableCpuCount(), 1u, kMostThreads[static_cast<std::size_t>(kind)]);
}

}  // namespace tirview
