#pragma once
// Memory kept aside so that running out of it can still be told to the user.

#include <cstddef>

namespace tirview::platform {

/// Sets `bytes` of memory aside (once more, if they were spent; nothing if even that fails).
/// When an allocation anywhere finds no memory, the reserve is given back so that it, and
/// what it takes to tell the user, succeed; MemoryReserveSpent() then says so. With no
/// reserve left, allocations fail as usual (std::bad_alloc).
void KeepMemoryReserve(std::size_t bytes);

/// Whether memory ran out since the reserve was last set aside: the work that needs it should
/// stop now.
bool MemoryReserveSpent();

}  // namespace tirview::platform
