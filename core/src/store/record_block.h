#pragma once
// A block of records packed field by field: each field of the block is stored as its
// difference from the block's least value, in as many bits as the block's range needs, so
// any input packs exactly and records in order (starts a second or so apart, durations
// under an hour, codes and numbers of digits) take 9 to 10 bytes.

#include <cstdint>

#include "store/bit_pack.h"
#include "record/shown_record.h"

namespace tirview::detail {

/// Records in a block.
inline constexpr unsigned kBlockRecords = 64;
static_assert(kShownColumns == kBlockRecords, "a block is packed from one ShownColumns");

/// A record as a block keeps it: what its line shows and `adjust`, the zigzag-coded
/// difference of its line's length from the length its fields give (0 but for unusual
/// regional settings).
struct BlockRecord {
  ShownRecord shown;
  std::uint32_t adjust = 0;
};

/// The most bytes a packed block takes: a header and every field at its widest.
inline constexpr std::size_t kBlockBound = 32 + kBlockRecords * (29 + 5 + 3 * 32 + 64) / 8;

/// Appends the block of the kBlockRecords records of `shown`, record j with the length
/// adjustment adjust[j], packed to `out` and finishes it.
void EncodeBlock(const ShownColumns& shown, const std::uint32_t* adjust, BitWriter& out);

/// Reads a packed block in place; the bytes must stay readable 8 bytes past its end.
class BlockView {
 public:
  explicit BlockView(const std::uint8_t* data);

  /// Record `j`'s count of number digits.
  unsigned Digits(unsigned j) const {
    return header_.digits_base + static_cast<unsigned>(Field(j, kDigits));
  }
  /// Record `j`'s duration.
  std::uint32_t Duration(unsigned j) const {
    return header_.duration_base + static_cast<std::uint32_t>(Field(j, kDuration));
  }
  /// Record `j`'s length adjustment.
  std::uint32_t Adjust(unsigned j) const {
    return header_.adjust_base + static_cast<std::uint32_t>(Field(j, kAdjust));
  }
  /// Whether the numbers are decimal values, as they are unless a nibble of some record's
  /// is not a decimal digit.
  bool Decimal() const { return header_.decimal != 0; }
  /// A bit for each record j (bit j) whose number, of at least `least` digits, passes
  /// `holds(value, digits)`; a walk over the digit counts alone, reading only those numbers.
  /// The block must be Decimal().
  template <class Holds>
  std::uint64_t NumbersWhere(unsigned least, Holds&& holds) const {
    std::uint64_t found = 0;
    std::uint64_t at = std::uint64_t{kBlockRecords} * record_bits_;
    for (unsigned j = 0; j < kBlockRecords; ++j) {
      const unsigned digits = Digits(j);
      if (digits >= least && holds(Number(at, digits), digits)) found |= std::uint64_t{1} << j;
      at += NumberBits(digits, true);
    }
    return found;
  }
  /// Record `j`, after a walk over the fields of the records before it.
  BlockRecord Record(unsigned j) const;
  /// Every record of the block into `out` (kBlockRecords of them).
  void DecodeAll(BlockRecord* out) const;
  /// The shown part of every record of the block into `out` (kBlockRecords of them).
  void DecodeShown(ShownRecord* out) const;

 private:
  enum FieldIndex { kCode, kDigits, kDuration, kAdjust, kStep, kFieldCount };
  struct Header {
    std::uint32_t first_start;
    std::uint32_t code_base;
    std::uint32_t duration_base;
    std::uint32_t adjust_base;
    std::uint32_t step_base;
    std::uint8_t digits_base;
    std::uint8_t decimal;  // whether the numbers are decimal values (else nibbles)
    std::uint8_t bits[kFieldCount];
  };
  friend void EncodeBlock(const ShownColumns& shown, const std::uint32_t* adjust, BitWriter& out);

  std::uint64_t Field(unsigned j, FieldIndex field) const {
    return ReadBits(fields_, j * record_bits_ + offsets_[field], header_.bits[field]);
  }
  std::uint64_t Number(std::uint64_t at, unsigned digits) const {
    return ReadBits(fields_, at, NumberBits(digits, header_.decimal != 0));
  }
  ShownRecord Shown(unsigned j, std::uint32_t start, std::uint64_t number_at) const;
  // Calls `take(j, shown)` for every record j of the block, in order.
  template <class Take>
  void EachShown(Take&& take) const;

  Header header_;
  const std::uint8_t* fields_;
  unsigned offsets_[kFieldCount];
  unsigned record_bits_;
};

}  // namespace tirview::detail
