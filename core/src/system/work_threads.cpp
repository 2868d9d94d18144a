#include "tirview/core/system/work_threads.h"

#include <algorithm>
#include <cstddef>

#include "tirview/core/system/system_resources.h"

namespace tirview {
namespace {

// The most threads each kind of work gains from, in the order of LongWork. More CPUs than
// the process may use only take turns, so the CPUs are the first bound; these are the second.
// - Packing: the thread that reads and up to four that pack; a fifth packer found the memory
//   already busy with the four.
// - Find and the filter keep gaining on every CPU a 15-CPU machine gave them, the calling
//   thread's share included; 16 bounds what was never measured.
// - Save As and tirdump format parts while one thread writes them: on Linux a hand-over costs
//   next to nothing and eight threads reach the memory's speed; under Windows (Wine's too)
//   each wait and wake-up goes through the system, so beyond four the hand-overs cost more
//   than they save.
#ifdef _WIN32
constexpr unsigned kMostThreads[] = {5, 16, 16, 4, 4};
#else
constexpr unsigned kMostThreads[] = {5, 16, 16, 8, 8};
#endif

}  // namespace

unsigned WorkThreads(LongWork kind) {
  return std::clamp(UsableCpuCount(), 1u, kMostThreads[static_cast<std::size_t>(kind)]);
}

}  // namespace tirview
