#pragma once
// Memory kept aside so that running out of it can still be told to the user.

#include <cstddef>

namespace tirview::platform {

/// Sets `bytes` of memory aside (once more, if they were spent), when as much again stays
/// free beside them; otherwise nothing.
/// When an allocation anywhere finds no memory, the reserve is given back so that it, and
/// what it takes to tell the user, succeed; MemoryReserveSpent() then says so. With no
/// reserve left, allocations fail as usual (std::bad_alloc).
void KeepMemoryReserve(std::size_t bytes);

/// Gives the reserve back now, as if memory had run out: for work that stops while there is
/// still room, so that what follows it has the reserve's room as well.
void GiveBackMemoryReserve();

/// Whether memory ran out since the reserve was last set aside: the work that needs it should
/// stop now.
bool MemoryReserveSpent();

/// Whether `bytes` more address space can still be mapped: room that no allocation of ours
/// asks for, but a thread's stack does.
bool AddressSpaceLeft(std::size_t bytes);

}  // namespace tirview::platform
