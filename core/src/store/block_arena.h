#pragma once
// Where packed blocks live: large chunks, filled one after another, never moved.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tirview::detail {

/// Room for byte strings that stays where it is until Clear, in chunks mapped one by one.
/// Every room stays readable for 16 bytes past its end, bytes that no
/// later room takes, so reading them never races with a thread filling another.
class BlockArena {
 public:
  BlockArena() = default;
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;
  ~BlockArena() { Clear(); }

  /// Room for `size` bytes (far fewer than a chunk), for the caller to fill.
  std::uint8_t* Reserve(std::size_t size);
  /// Readies a room of Reserve, `size` bytes at `room`, to be filled, its pages at once.
  static void Prepare(std::uint8_t* room, std::size_t size);
  /// Gives all memory back.
  void Clear();

 private:
  // 4 MiB: a few thousand blocks (a batch takes about 160 KiB); a small document touches
  // only the pages its blocks fill.
  static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;
  static constexpr std::size_t kSlack = 16;

  std::vector<std::uint8_t*> chunks_;
  std::size_t used_ = kChunkBytes;  // in the last chunk
};

}  // namespace tirview::detail
