#include "tirview/platform/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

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
  // malloc, not new: a failure here must not spend what is not there yet. The pages are never
  // touched, so the reserve holds address space, not physical memory.
  void* const block = std::malloc(bytes);
  if (block == nullptr) return;
  reserve = block;
  spent = false;
  std::set_new_handler(GiveBackReserve);
}

bool MemoryReserveSpent() { return spent.load(); }

}  // namespace tirview::platform
