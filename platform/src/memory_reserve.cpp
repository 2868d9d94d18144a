#include "tirview/platform/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace tirview::platform {
namespace {

// Allocations fail on any thread: the reserve is taken by exactly one of them.
std::atomic<void*> reserve{nullptr};
std::atomic<bool> spent{false};

// Called by operator new when it finds no memory; it tries again once this returns.
void GiveBackReserve() {
  void* const block = reserve.exchange(nullptr);
  if (block == nullptr) throw std::bad_alloc();
  std::free(block);
  spent = true;
}

}  // namespace

void KeepMemoryReserve(std::size_t bytes) {
  if (reserve.load() != nullptr) return;
  // Taken back at the very edge, the reserve would leave nothing for what needs address space
  // without asking operator new (a thread's stack): it waits until there is room for two.
  if (!AddressSpaceLeft(2 * bytes)) return;
  // malloc, not new: a failure here must not spend what is not there yet. The pages are never
  // touched, so the reserve holds address space, not physical memory.
  void* const block = std::malloc(bytes);
  if (block == nullptr) return;
  reserve = block;
  spent = false;
  std::set_new_handler(GiveBackReserve);
}

void GiveBackMemoryReserve() {
  void* const block = reserve.exchange(nullptr);
  if (block == nullptr) return;
  std::free(block);
  spent = true;
}

bool MemoryReserveSpent() { return spent.load(); }

// A mapping that is never touched costs no memory, but counts against a limit on the address
// space just as a thread's stack would.
bool AddressSpaceLeft(std::size_t bytes) {
#ifndef _WIN32
  void* const probe =
      mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, bytes);
  return true;
#else
  (void)bytes;
  return true;
#endif
}

}  // namespace tirview::platform
