#include "shown_record.h"

#include <algorithm>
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

}  // namespace

ShownRecord ShownOf(const RawRecord& raw) {
  ShownRecord shown;
  shown.code = CodeKey(raw);
  ReadNumber(raw, shown);
  shown.start = static_cast<std::uint32_t>(ReadTimeStamp(raw, kStartStampOffset));
  shown.duration = static_cast<std::uint32_t>(ReadTimeStamp(raw, kEndStampOffset)) - shown.start;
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
