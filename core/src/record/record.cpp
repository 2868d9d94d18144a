#include "tirview/core/record/record.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tirview {
namespace {

// How many of the stored digits are read.
constexpr std::size_t kCodeDigits = 7;

constexpr std::int64_t kSecondsPerDay = 86400;

// The 8 digit characters of 4 bytes, low nibble first: character i sits in bits 8i..8i+7.
// Working on a whole word avoids byte stores that wider loads would stall on.
std::uint64_t DigitChars(const std::uint8_t* bytes) {
  std::uint64_t spread = 0;
  for (unsigned i = 0; i < 4; ++i) spread |= std::uint64_t{bytes[i]} << (16 * i);
  constexpr std::uint64_t kNibbles = 0x000F000F000F000Full;
  const std::uint64_t low = spread & kNibbles;
  const std::uint64_t high = (spread >> 4) & kNibbles;
  // No nibble is rejected: 10..15 become ':' .. '?'.
  return (low | (high << 8)) + 0x3030303030303030ull;
}

void StoreChars(char* dest, std::uint64_t chars) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dest, &chars, sizeof chars);
  } else {
    for (unsigned i = 0; i < 8; ++i) dest[i] = static_cast<char>(chars >> (8 * i));
  }
}

// 0x40 in each byte that holds '?': only 0x3F reaches 0x40 when 1 is added.
std::uint64_t FillerFlags(std::uint64_t chars) {
  return (chars + 0x0101010101010101ull) & 0x4040404040404040ull;
}

// How many digits come before a run of fillers that lasts to the end, or npos when a
// filler stands between digits.
std::size_t DigitsBeforeTrailingFillers(std::uint64_t first, std::uint64_t second) {
  constexpr std::uint64_t kAll = 0x4040404040404040ull;
  const std::uint64_t f0 = FillerFlags(first);
  const std::uint64_t f1 = FillerFlags(second);
  const std::uint64_t word = f0 != 0 ? f0 : f1;
  if (word == 0) return kNumberDigitsKept;
  const auto index = static_cast<unsigned>(std::countr_zero(word)) / 8;
  const bool trailing = word == (kAll << (8 * index)) && (f0 == 0 || f1 == kAll);
  if (!trailing) return std::string::npos;
  return (f0 != 0 ? 0 : 8) + index;
}

void DecodeCode(const RawRecord& raw, std::string& code) {
  char digits[8];
  StoreChars(digits, DigitChars(&raw.bytes[kCodeOffset]));
  // Codes starting with 8 are long ones; all others are cut to 5 digits, fillers included.
  code.assign(digits, digits[0] == '8' ? kCodeDigits : 5);
}

void DecodeNumber(const RawRecord& raw, std::string& number) {
  const std::uint64_t first = DigitChars(&raw.bytes[kNumberOffset]);
  const std::uint64_t second = DigitChars(&raw.bytes[kNumberOffset + 4]);
  number.resize(kNumberDigitsKept);  // a reused string keeps its buffer
  StoreChars(number.data(), first);
  StoreChars(number.data() + 8, second);
  const std::size_t digits = DigitsBeforeTrailingFillers(first, second);
  if (digits != std::string::npos) return number.resize(digits);
  // Fillers between digits: the same as ReplaceChar(number, "?", ""), done in place.
  std::erase(number, '?');
}

DateTime ShiftedToDateTime(std::int32_t shifted) {
  const std::int64_t since_1899 = kUnixEpochDay * kSecondsPerDay + std::int64_t{shifted};
  // One division in extended precision, one rounding to double: whole days come out exact.
  const long double days =
      static_cast<long double>(since_1899) / static_cast<long double>(kSecondsPerDay);
  return static_cast<DateTime>(days);
}

// Byte length of the UTF-8 character starting at `pos`; stray continuation bytes stick to it.
std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) ++end;
  return end - pos;
}

}  // namespace

DecodedRecord DecodeRecord(const RawRecord& raw) {
  DecodedRecord out;
  DecodeRecord(raw, out);
  return out;
}

void DecodeRecord(const RawRecord& raw, DecodedRecord& out) {
  DecodeCode(raw, out.Code);
  DecodeNumber(raw, out.Number);
  const std::int32_t start = ReadTimeStamp(raw, kStartStampOffset);
  const std::int32_t end = ReadTimeStamp(raw, kEndStampOffset);
  out.StartTime = RecordTimeToDateTime(start);
  out.EndTime = RecordTimeToDateTime(end);
  out.Duration = StampDifference(end, start);
}

// The shifted stamp wraps in 32 bits, so it takes every 32-bit value.
DateTime FirstRecordTime() { return ShiftedToDateTime(INT32_MIN); }
DateTime LastRecordTime() { return ShiftedToDateTime(INT32_MAX); }

void WriteDigits(RawRecord& raw, std::size_t offset, std::size_t positions,
                 std::string_view digits) {
  for (std::size_t i = 0; i < positions; i += 2) {
    const auto nibble = [&](std::size_t p) {
      return p < digits.size() ? static_cast<unsigned>(digits[p] - '0') & 0xFu : 0xFu;
    };
    raw.bytes[offset + i / 2] = static_cast<std::uint8_t>(nibble(i) | nibble(i + 1) << 4);
  }
}

void WriteTimeStamp(RawRecord& raw, std::size_t offset, std::int32_t seconds) {
  const auto value = static_cast<std::uint32_t>(seconds);
  raw.bytes[offset] = static_cast<std::uint8_t>(value >> 16);
  raw.bytes[offset + 1] = static_cast<std::uint8_t>(value >> 24);
  raw.bytes[offset + 2] = static_cast<std::uint8_t>(value);
  raw.bytes[offset + 3] = static_cast<std::uint8_t>(value >> 8);
}

DateTime RecordTimeToDateTime(std::int32_t seconds) {
  return ShiftedToDateTime(ShownSeconds(static_cast<std::uint32_t>(seconds)));
}

std::string ReplaceChar(std::string_view text, std::string_view old, std::string_view new_) {
  if (old.empty()) return std::string(text);
  const std::string_view from = old.substr(0, CharLengthAt(old, 0));
  const std::string_view to = new_.empty() ? new_ : new_.substr(0, CharLengthAt(new_, 0));
  std::string result;
  result.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLengthAt(text, pos);
    const std::string_view character = text.substr(pos, length);
    result.append(character == from ? to : character);
    pos += length;
  }
  return result;
}

}  // namespace tirview
