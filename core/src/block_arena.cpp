#include "block_arena.h"

#include <cstring>
#include <new>

#include "tirview/core/system_resources.h"

namespace tirview::detail {

const std::uint8_t* BlockArena::Add(const std::uint8_t* data, std::size_t size) {
  if (used_ + size + kSlack > kChunkBytes) {
    void* chunk = AllocateLargeMemory(kChunkBytes);
    if (chunk == nullptr) throw std::bad_alloc();
    chunks_.push_back(static_cast<std::uint8_t*>(chunk));
    used_ = 0;
  }
  std::uint8_t* at = chunks_.back() + used_;
  std::memcpy(at, data, size);
  // The slack after the copy is never written: reads past its end see bytes nobody changes.
  used_ += size + kSlack;
  return at;
}

void BlockArena::Clear() {
  for (std::uint8_t* chunk : chunks_) FreeLargeMemory(chunk, kChunkBytes);
  chunks_.clear();
  used_ = kChunkBytes;
}

}  // namespace tirview::detail
