#pragma once
// The few things the core asks of the operating system: how many CPUs it may use and
// large pieces of memory that go back to it whole.

#include <cstddef>

namespace tirview {

/// The CPUs this process may run on: those of its affinity mask, fewer when its CPU quota
/// (a container's, say) allows less; at least 1.
unsigned UsableCpuCount();

/// `bytes` of zeroed memory of its own, given back to the system whole when freed; nullptr
/// when there is none.
void* AllocateLargeMemory(std::size_t bytes);

/// Makes the pages of the `bytes` at `data`, within memory from AllocateLargeMemory, present
/// and writable at once where the system can, their contents as they were; else does nothing.
void PrepareLargeMemory(void* data, std::size_t bytes);

/// Gives back memory from AllocateLargeMemory(bytes).
void FreeLargeMemory(void* data, std::size_t bytes);

}  // namespace tirview
