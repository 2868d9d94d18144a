#pragma once
// What of a record reaches its line, in a form that packs well: a record's line depends on
// its 7 code nibbles, its number's digits and its two stamps, and on nothing else.

#include <cstdint>

#include "tirview/core/record/record.h"

namespace tirview::detail {

/// The part of a record its line shows. Codes and numbers of decimal digits, nearly all of
/// them, are kept as their values; any other nibble makes them keep the nibbles themselves.
struct ShownRecord {
  std::uint32_t code = 0;       // a code key, see kLongCodes below
  std::uint64_t number = 0;     // the digits' decimal value, or their nibbles, first lowest
  std::uint8_t digits = 0;      // how many digits the number shows, 0 to 16
  bool decimal = true;          // whether `number` is a decimal value
  std::uint32_t start = 0;      // the start stamp's bits
  std::uint32_t duration = 0;   // end stamp minus start stamp, modulo 2^32
};

/// Code keys: 5-digit codes are their value, 7-digit ones (first digit 8) follow from
/// kLongCodes on, and codes with another nibble shown keep their nibbles from kCodeNibbles on.
inline constexpr std::uint32_t kLongCodes = 100'000;
inline constexpr std::uint32_t kCodeNibbles = 1'100'000;

/// The largest code key ShownOf gives, plus one.
inline constexpr std::uint32_t kCodeKeyLimit = kCodeNibbles + (1u << 28);

/// The shown part of `raw`.
ShownRecord ShownOf(const RawRecord& raw);

/// Records a ShownColumns holds.
inline constexpr unsigned kShownColumns = 64;

/// The shown parts of kShownColumns records side by side, a field to an array: the form a
/// block of records is packed from.
struct ShownColumns {
  std::uint32_t code[kShownColumns];
  std::uint64_t number[kShownColumns];
  std::uint32_t start[kShownColumns];
  std::uint32_t duration[kShownColumns];
  std::uint8_t digits[kShownColumns];
  std::uint8_t decimal[kShownColumns];  // 1 where `number` is a decimal value
};

/// ShownOf of each of the kShownColumns records from `raws` on, into `out`.
void ShownColumnsOf(const RawRecord* raws, ShownColumns& out);

/// FixedWidthLineLength of each record of `shown`, its count of digits and its duration,
/// into lengths[0] onwards.
void FixedWidthLineLengths(const ShownColumns& shown, std::int64_t* lengths);

/// A record whose line is that of every record `shown` came from; bytes no line shows are 0.
RawRecord RawOf(const ShownRecord& shown);

/// Fills `out` as DecodeRecord(RawOf(shown), out) does, writing the usual codes and numbers
/// of decimal digits straight from their values: lines rendered from packed records skip
/// building the record's bytes again.
void DecodeShown(const ShownRecord& shown, DecodedRecord& out);

/// The eight decimal digits of `value` (< 10^8), one a byte, the most significant in byte 0:
/// halved into lanes three times, each lane divided by a multiplication and a shift.
inline std::uint64_t DigitBytes(std::uint32_t value) {
  std::uint64_t lanes = value / 10000 | std::uint64_t{value % 10000} << 32;
  const std::uint64_t hundreds = ((lanes * 5243) >> 19) & 0x0000007F0000007Full;
  lanes = hundreds | (lanes - hundreds * 100) << 16;
  const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000Full;
  return tens | (lanes - tens * 10) << 8;
}

/// '0' in every byte: DigitBytes plus this are digit characters.
inline constexpr std::uint64_t kZeroChars = 0x3030303030303030ull;

/// The digit characters of a record's code and number, the first character lowest in each
/// word; only the first `code_length` and `number_length` characters belong to them.
struct ShownChars {
  std::uint64_t code;
  std::uint64_t number[2];
  unsigned code_length;    // 5 or 7
  unsigned number_length;  // 0 to 16
};

/// The characters of the usual codes and numbers of decimal digits, made straight from their
/// values; false (and `out` unset) for any other record, whose characters come from its bytes.
bool DecimalCharsOf(const ShownRecord& shown, ShownChars& out);

/// The bits a number of `digits` (<= 16) digits takes in the form `decimal` says: the
/// width of 10^digits - 1, or 4 bits a nibble.
inline unsigned NumberBits(unsigned digits, bool decimal) {
  static constexpr unsigned char kDecimalBits[17] = {0,  4,  7,  10, 14, 17, 20, 24, 27,
                                                     30, 34, 37, 40, 44, 47, 50, 54};
  return decimal ? kDecimalBits[digits] : 4 * digits;
}

}  // namespace tirview::detail
