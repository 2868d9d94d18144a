#pragma once
// Where packed blocks live: large chunks, filled one after another, never moved.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tirview::detail {

/// Copies of byte strings that stay where they are until Clear, in memory the system may
/// back with large pages. Every copy stays readable for 16 bytes past its end, bytes that
/// no later copy takes, so reading them never races with a thread adding one.
class BlockArena {
 public:
  BlockArena() = default;
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;
  ~BlockArena() { Clear(); }

  /// A copy of the `size` bytes at `data` (far fewer than a chunk).
  const std::uint8_t* Add(const std::uint8_t* data, std::size_t size);
  /// Gives all memory back.
  void Clear();

 private:
  // 4 MiB: two large pages, a few thousand blocks (a batch takes about 160 KiB); a small
  // document touches only the pages its blocks fill.
  static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;
  static constexpr std::size_t kSlack = 16;

  std::vector<std::uint8_t*> chunks_;
  std::size_t used_ = kChunkBytes;  // in the last chunk
};

}  // namespace tirview::detail
