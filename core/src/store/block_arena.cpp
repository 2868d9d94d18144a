#include "store/block_arena.h"

#include <new>

#include "tirview/core/system/system_resources.h"

namespace tirview::detail {

// The room is filled outside whatever lock guards the arena: the first writes to fresh pages
// fault them in, which takes long enough to hold other threads up.
std::uint8_t* BlockArena::Reserve(std::size_t size) {
  if (used_ + size + kSlack > kChunkBytes) {
    void* chunk = AllocateLargeMemory(kChunkBytes);
    if (chunk == nullptr) throw std::bad_alloc();
    chunks_.push_back(static_cast<std::uint8_t*>(chunk));
    used_ = 0;
  }
  std::uint8_t* at = chunks_.back() + used_;
  // The slack after the room is never written: reads past its end see bytes nobody changes.
  used_ += size + kSlack;
  return at;
}

// Outside the lock as well: fresh pages, faulted in one by one by the first writes, cost more
// than the writing.
void BlockArena::Prepare(std::uint8_t* room, std::size_t size) { PrepareLargeMemory(room, size); }

void BlockArena::Clear() {
  for (std::uint8_t* chunk : chunks_) FreeLargeMemory(chunk, kChunkBytes);
  chunks_.clear();
  used_ = kChunkBytes;
}

}  // namespace tirview::detail
