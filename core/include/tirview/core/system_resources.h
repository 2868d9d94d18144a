#pragma once
// The few things the core asks of the operating system: how many CPUs it may use and
// memory that the system may back with large pages.

#include <cstddef>

namespace tirview {

/// The CPUs this process may run on: those of its affinity mask, fewer when its CPU quota
/// (a container's, say) allows less; at least 1.
unsigned UsableCpuCount();

/// `bytes` of zeroed memory, in large pages where the system offers them (the memory is
/// faulted in 2 MiB at a time instead of 4 KiB); nullptr when there is none.
void* AllocateLargeMemory(std::size_t bytes);

/// Gives back memory from AllocateLargeMemory(bytes).
void FreeLargeMemory(void* data, std::size_t bytes);

}  // namespace tirview
