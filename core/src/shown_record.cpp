#include "shown_record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace tirview::detail {
namespace {

constexpr unsigned kFiller = 0xF;
constexpr unsigned kNumberShown = 16;  // of the 18 positions, the ones a line shows
// Code keys: 5-digit codes are their value, 7-digit ones (first digit 8) follow from
// kLongCodes on, and codes with another nibble shown keep their nibbles from kCodeNibbles on.
constexpr std::uint32_t kLongCodes = 100'000;
constexpr std::uint32_t kCodeNibbles = 1'100'000;

unsigned Nibble(const RawRecord& raw, std::size_t offset, std::size_t position) {
  const std::uint8_t byte = raw.bytes[offset + position / 2];
  return position % 2 == 0 ? byte & 0xFu : byte >> 4;
}

void SetNibble(RawRecord& raw, std::size_t offset, std::size_t position, unsigned value) {
  std::uint8_t& byte = raw.bytes[offset + position / 2];
  byte = position % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0u) | value)
                           : static_cast<std::uint8_t>((byte & 0x0Fu) | (value << 4));
}

// The first `count` nibbles read as a decimal number.
std::uint32_t Decimal(const unsigned* nibbles, unsigned count) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i) value = value * 10 + nibbles[i];
  return value;
}

std::uint32_t CodeKey(const RawRecord& raw) {
  unsigned nibbles[kCodePositions - 1];
  for (unsigned i = 0; i < kCodePositions - 1; ++i) nibbles[i] = Nibble(raw, kCodeOffset, i);
  const unsigned shown = nibbles[0] == 8 ? 7 : 5;
  bool decimal = true;
  for (unsigned i = 0; i < shown; ++i) decimal = decimal && nibbles[i] <= 9;
  if (decimal) return shown == 7 ? kLongCodes + Decimal(nibbles + 1, 6) : Decimal(nibbles, 5);
  std::uint32_t packed = 0;
  for (unsigned i = 0; i < shown; ++i) packed |= nibbles[i] << (4 * i);
  return kCodeNibbles + packed;
}

void WriteCode(RawRecord& raw, std::uint32_t key) {
  unsigned nibbles[kCodePositions];
  std::fill(std::begin(nibbles), std::end(nibbles), kFiller);
  if (key >= kCodeNibbles) {
    const std::uint32_t packed = key - kCodeNibbles;
    for (unsigned i = 0; i < 7; ++i) nibbles[i] = (packed >> (4 * i)) & 0xFu;
  } else {
    const bool long_code = key >= kLongCodes;
    std::uint32_t value = long_code ? key - kLongCodes : key;
    const unsigned count = long_code ? 6 : 5;
    for (unsigned i = count; i-- > 0; value /= 10) nibbles[i + (long_code ? 1 : 0)] = value % 10;
    if (long_code) nibbles[0] = 8;
  }
  for (unsigned i = 0; i < kCodePositions; ++i) SetNibble(raw, kCodeOffset, i, nibbles[i]);
}

void ReadNumber(const RawRecord& raw, ShownRecord& shown) {
  unsigned digits[kNumberShown];
  unsigned count = 0;
  bool decimal = true;
  for (unsigned i = 0; i < kNumberShown; ++i) {
    const unsigned nibble = Nibble(raw, kNumberOffset, i);
    if (nibble == kFiller) continue;  // an empty position never shows
    decimal = decimal && nibble <= 9;
    digits[count++] = nibble;
  }
  std::uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    value = decimal ? value * 10 + digits[i] : value | std::uint64_t{digits[i]} << (4 * i);
  }
  shown.number = value;
  shown.digits = static_cast<std::uint8_t>(count);
  shown.decimal = decimal;
}

void WriteNumber(RawRecord& raw, const ShownRecord& shown) {
  unsigned digits[kNumberPositions];
  std::fill(std::begin(digits), std::end(digits), kFiller);
  std::uint64_t value = shown.number;
  for (unsigned i = shown.digits; i-- > 0;) {
    if (shown.decimal) {
      digits[i] = static_cast<unsigned>(value % 10);
      value /= 10;
    } else {
      digits[i] = static_cast<unsigned>(shown.number >> (4 * i)) & 0xFu;
    }
  }
  for (unsigned i = 0; i < kNumberPositions; ++i) SetNibble(raw, kNumberOffset, i, digits[i]);
}

// Byte k of the result is nibble k of `nibbles`, the lowest first.
std::uint64_t SpreadNibbles(std::uint32_t nibbles) {
  std::uint64_t spread = nibbles;
  spread = (spread | (spread << 16)) & 0x0000FFFF0000FFFFull;
  spread = (spread | (spread << 8)) & 0x00FF00FF00FF00FFull;
  return (spread | (spread << 4)) & 0x0F0F0F0F0F0F0F0Full;
}

// Whether every byte (each at most 15) is a decimal digit: only 10 to 15 reach 0x80 when
// 0x76 is added.
bool AllDecimal(std::uint64_t bytes) { return ((bytes + 0x7676767676767676ull) & 0x8080808080808080ull) == 0; }

// The decimal value of eight digits, one a byte, the first (most significant) in byte 0.
std::uint64_t EightDigits(std::uint64_t bytes) {
  bytes = (bytes * 10 + (bytes >> 8)) & 0x00FF00FF00FF00FFull;
  bytes = (bytes * 100 + (bytes >> 16)) & 0x0000FFFF0000FFFFull;
  return (bytes * 10000 + (bytes >> 32)) & 0xFFFFFFFFull;
}

std::uint32_t Load32(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint64_t Load64(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The code of decimal digits, all but a few of them, read a word at a time; false for
// the others.
bool FastCodeKey(const RawRecord& raw, std::uint32_t& key) {
  const std::uint64_t digits = SpreadNibbles(Load32(&raw.bytes[kCodeOffset]));
  if ((digits & 0xFF) == 8) {
    const std::uint64_t six = ((digits >> 8) & 0xFFFFFFFFFFFFull) << 16;  // 2 leading zeros
    if (!AllDecimal(six)) return false;
    key = kLongCodes + static_cast<std::uint32_t>(EightDigits(six));
    return true;
  }
  const std::uint64_t five = (digits & 0xFFFFFFFFFFull) << 24;  // 3 leading zeros
  if (!AllDecimal(five)) return false;
  key = static_cast<std::uint32_t>(EightDigits(five));
  return true;
}

// A number of decimal digits followed by nothing but empty positions, the usual kind,
// read a word at a time; false for the others.
bool FastNumber(const RawRecord& raw, ShownRecord& shown) {
  const std::uint64_t nibbles = Load64(&raw.bytes[kNumberOffset]);
  // The empty positions at the end: the leading 1 bits, four to a position.
  const unsigned empty = static_cast<unsigned>(std::countl_one(nibbles)) / 4;
  const unsigned digits = kNumberShown - empty;
  // The digits moved to the top, zeros in front of them: the same value.
  const std::uint64_t moved = digits == 0 ? 0 : nibbles << (4 * empty);
  const std::uint64_t high = SpreadNibbles(static_cast<std::uint32_t>(moved));
  const std::uint64_t low = SpreadNibbles(static_cast<std::uint32_t>(moved >> 32));
  if (!AllDecimal(high) || !AllDecimal(low)) return false;  // a filler or another nibble among them
  shown.number = EightDigits(high) * 100'000'000 + EightDigits(low);
  shown.digits = static_cast<std::uint8_t>(digits);
  shown.decimal = true;
  return true;
}

// ReadTimeStamp's bits, the words swapped in one rotation.
std::uint32_t Stamp(const RawRecord& raw, std::size_t offset) {
  return std::rotl(Load32(&raw.bytes[offset]), 16);
}

}  // namespace

ShownRecord ShownOf(const RawRecord& raw) {
  ShownRecord shown;
  if (!FastCodeKey(raw, shown.code)) shown.code = CodeKey(raw);
  if (!FastNumber(raw, shown)) ReadNumber(raw, shown);
  shown.start = Stamp(raw, kStartStampOffset);
  shown.duration = Stamp(raw, kEndStampOffset) - shown.start;
  return shown;
}

RawRecord RawOf(const ShownRecord& shown) {
  RawRecord raw;
  WriteCode(raw, shown.code);
  WriteNumber(raw, shown);
  WriteTimeStamp(raw, kStartStampOffset, static_cast<std::int32_t>(shown.start));
  WriteTimeStamp(raw, kEndStampOffset, static_cast<std::int32_t>(shown.start + shown.duration));
  return raw;
}

}  // namespace tirview::detail
