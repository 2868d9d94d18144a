#include "block_arena.h"

#include <cstring>
#include <new>

#include "tirview/core/system_resources.h"

namespace tirview::detail {

const std::uint8_t* BlockArena::Add(const std::vector<std::uint8_t>& bytes) {
  if (used_ + bytes.size() + kSlack > kChunkBytes) {
    void* chunk = AllocateLargeMemory(kChunkBytes);
    if (chunk == nullptr) throw std::bad_alloc();
    chunks_.push_back(static_cast<std::uint8_t*>(chunk));
    used_ = 0;
  }
  std::uint8_t* at = chunks_.back() + used_;
  std::memcpy(at, bytes.data(), bytes.size());
  used_ += bytes.size();
  return at;
}

void BlockArena::Clear() {
  for (std::uint8_t* chunk : chunks_) FreeLargeMemory(chunk, kChunkBytes);
  chunks_.clear();
  used_ = kChunkBytes;
}

}  // namespace tirview::detail
