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

/// The widest field BitRun::PutFitting takes.
inline constexpr unsigned kWidestFitting = 56;

/// Fields appended from where a BitWriter stands, in registers: a function writing many
/// fields takes one from BitWriter::Run and hands it back with BitWriter::Take.
struct BitRun {
  std::uint8_t* at;    // where the bits not yet past go
  std::uint64_t word;  // those bits
  unsigned used;       // how many they are, fewer than 8

  /// Appends the low `width` bits (<= 64) of `value`.
  void Put(std::uint64_t value, unsigned width) {
    value &= ((std::uint64_t{1} << (width % 64)) - 1) | (0 - std::uint64_t{width / 64});
    if (width > kWidestFitting) {
      PutFitting(value & 0xFFFFFFFFu, 32);
      value >>= 32;
      width -= 32;
    }
    PutFitting(value, width);
  }

  /// Appends `value`, which takes at most `width` (<= kWidestFitting) bits.
  void PutFitting(std::uint64_t value, unsigned width) {
    // No branch on the width, which varies from field to field: the word is stored every
    // time (the next store overwrites all but its whole bytes), and moved past those.
    word |= value << used;
    used += width;
    std::memcpy(at, &word, sizeof word);
    const unsigned bytes = used / 8;  // at most 7: used was under 8
    at += bytes;
    word >>= 8 * bytes;
    used %= 8;
  }
};

/// Appends fields to a byte string of a fixed capacity, a 64-bit word at a time.
class BitWriter {
 public:
  /// Room for `capacity` bytes of fields.
  explicit BitWriter(std::size_t capacity) : bytes_(capacity + sizeof(std::uint64_t)) {}

  /// Appends the low `width` bits (<= 64) of `value`.
  void Put(std::uint64_t value, unsigned width) {
    BitRun run = Run();
    run.Put(value, width);
    Take(run);
  }
  /// Where the next field goes, for a run of Put; nothing else may be written meanwhile.
  BitRun Run() { return {bytes_.data() + size_, word_, used_}; }
  /// Takes back the fields of `run`, which Run gave.
  void Take(const BitRun& run) {
    size_ = static_cast<std::size_t>(run.at - bytes_.data());
    word_ = run.word;
    used_ = run.used;
  }
  /// Appends `size` bytes; only at a byte boundary, before any field.
  void PutBytes(const void* data, std::size_t size) {
    std::memcpy(bytes_.data() + size_, data, size);
    size_ += size;
  }
  /// Writes out the last, partly filled byte; then Data() holds every field.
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
  unsigned used_ = 0;  // bits of word_ taken, fewer than 8
};

}  // namespace tirview::detail
