#pragma once
// Fields of any width up to 64 bits, one after another in a byte string, lowest bit first.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tirview::detail {

/// The `width` bits (<= 64) from bit `at` of `data`. Reads up to 8 bytes past the field's
/// last byte, so whoever holds the bytes keeps that much readable after them.
inline std::uint64_t ReadBits(const std::uint8_t* data, std::uint64_t at, unsigned width) {
  if (width == 0) return 0;
  static_assert(std::endian::native == std::endian::little, "fields are read as little-endian words");
  std::uint64_t word;
  std::memcpy(&word, data + at / 8, sizeof word);
  const unsigned shift = static_cast<unsigned>(at % 8);
  std::uint64_t value = word >> shift;
  if (shift + width > 64) value |= std::uint64_t{data[at / 8 + 8]} << (64 - shift);
  return width == 64 ? value : value & ((std::uint64_t{1} << width) - 1);
}

/// Appends fields to a byte string of a fixed capacity, a 64-bit word at a time.
class BitWriter {
 public:
  /// Room for `capacity` bytes of fields.
  explicit BitWriter(std::size_t capacity) : bytes_(capacity + sizeof(std::uint64_t)) {}

  /// Appends the low `width` bits (<= 64) of `value`.
  void Put(std::uint64_t value, unsigned width) {
    // No branch on the width, which varies from field to field: the word is stored every
    // time (the next store overwrites it while it fills) and moved past once full.
    const std::uint64_t mask = ((std::uint64_t{1} << (width % 64)) - 1) | (0 - std::uint64_t{width / 64});
    value &= mask;
    word_ |= value << used_;
    std::memcpy(bytes_.data() + size_, &word_, sizeof word_);
    const unsigned total = used_ + width;
    const bool full = total >= 64;
    size_ += full ? sizeof word_ : 0;
    // The bits of `value` that did not fit start the next word; none when it began one.
    const std::uint64_t rest = (value >> 1 >> (63 - used_)) & (0 - std::uint64_t{used_ != 0});
    word_ = full ? rest : word_;
    used_ = total % 64;
  }
  /// Appends `size` bytes; only at a byte boundary, before any field.
  void PutBytes(const void* data, std::size_t size) {
    std::memcpy(bytes_.data() + size_, data, size);
    size_ += size;
  }
  /// Writes out the last, partly filled word; then Data() holds every field.
  void Finish() {
    Flush((used_ + 7) / 8);
    word_ = 0;
    used_ = 0;
  }
  /// The bytes written up to the last Finish.
  const std::uint8_t* Data() const { return bytes_.data(); }
  /// How many there are.
  std::size_t Size() const { return size_; }
  /// Empties it.
  void Clear() {
    size_ = 0;
    word_ = 0;
    used_ = 0;
  }

 private:
  // The whole word is stored, the bytes past `count` are overwritten by the next.
  void Flush(unsigned count) {
    std::memcpy(bytes_.data() + size_, &word_, sizeof word_);
    size_ += count;
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
  std::uint64_t word_ = 0;
  unsigned used_ = 0;  // bits of word_ taken
};

}  // namespace tirview::detail
