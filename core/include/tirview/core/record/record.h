#pragma once
// The buffer record as stored on disk and its decoded fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tirview {

/// Size in bytes of one record of a buffer file.
inline constexpr std::size_t kRecordSize = 44;

/// Date-time value: days since 1899-12-30 00:00, the fraction being the time of day.
using DateTime = double;

/// Where the two time stamps lie in a record (the end comes first).
inline constexpr std::size_t kEndStampOffset = 28;
inline constexpr std::size_t kStartStampOffset = 32;

/// Where the digits of the code and of the number lie: the first byte and the count of nibble
/// positions from there.
inline constexpr std::size_t kCodeOffset = 12;
inline constexpr std::size_t kCodePositions = 8;
inline constexpr std::size_t kNumberOffset = 19;
inline constexpr std::size_t kNumberPositions = 18;

/// Day number of 1970-01-01 in the date-time scale.
inline constexpr int kUnixEpochDay = 25569;

/// Every record is shown this many seconds after its stored instant, whatever the local time
/// zone; the sum wraps in 32 bits.
inline constexpr std::uint32_t kShownShiftSeconds = 10800;

/// The seconds since 1970 that a record's time stamp `stamp` shows: stamps near the top of
/// the range wrap to before 1970.
inline std::int32_t ShownSeconds(std::uint32_t stamp) {
  return static_cast<std::int32_t>(stamp + kShownShiftSeconds);
}

/// One 44-byte record exactly as it stands in a buffer file.
struct RawRecord {
  std::array<std::uint8_t, kRecordSize> bytes{};
};

/// The fields of one record, in the order they are shown.
struct DecodedRecord {
  std::string Code;    // 5 digit characters, or 7 when the first is '8'
  std::string Number;  // up to 16 digit characters, empty positions removed
  DateTime StartTime = 0;
  DateTime EndTime = 0;
  std::int32_t Duration = 0;  // end stamp minus start stamp, wrapping in 32 bits
};

/// Decodes a record; never fails, every 44-byte input has a result.
DecodedRecord DecodeRecord(const RawRecord& raw);

/// Decodes into `out`, reusing its string buffers (the hot path of a load).
void DecodeRecord(const RawRecord& raw, DecodedRecord& out);

/// The earliest date-time a record can show (its StartTime and EndTime are never earlier).
DateTime FirstRecordTime();

/// The latest date-time a record can show.
DateTime LastRecordTime();

/// How many of the number's stored digits a line can show: 16 of 18 (byte 27 never shows).
inline constexpr std::size_t kNumberDigitsKept = 16;

/// Reads the signed 32-bit time stamp at `offset` (more significant 16-bit word first).
inline std::int32_t ReadTimeStamp(const RawRecord& raw, std::size_t offset) {
  const auto& b = raw.bytes;
  // Two little-endian 16-bit words, the more significant word first.
  const std::uint32_t high = b[offset] | (std::uint32_t{b[offset + 1]} << 8);
  const std::uint32_t low = b[offset + 2] | (std::uint32_t{b[offset + 3]} << 8);
  return static_cast<std::int32_t>((high << 16) | low);
}

/// `end` minus `start`, wrapping in 32 bits.
inline std::int32_t StampDifference(std::int32_t end, std::int32_t start) {
  // Unsigned arithmetic wraps by definition; the conversion back is modular in C++20.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(end) -
                                   static_cast<std::uint32_t>(start));
}

/// The length of DecodeRecord(raw).Number, read off the bytes. Inline, as the next one: a
/// load asks both of every record.
inline std::size_t NumberLength(const RawRecord& raw) {
  // Each empty digit (nibble 0xF) is dropped, wherever it stands.
  std::uint64_t nibbles = 0;
  static_assert(kNumberDigitsKept == 2 * sizeof nibbles);
  std::memcpy(&nibbles, &raw.bytes[kNumberOffset], sizeof nibbles);
  // Bit 0 of a nibble stays set when all four of its bits are.
  std::uint64_t empty =
      nibbles & (nibbles >> 1) & (nibbles >> 2) & (nibbles >> 3) & 0x1111111111111111ull;
  // Counted by adding, not with std::popcount: without a CPU-specific build that is a call.
  empty = (empty + (empty >> 4)) & 0x0F0F0F0F0F0F0F0Full;  // up to 2 in each byte
  const auto count = static_cast<std::size_t>((empty * 0x0101010101010101ull) >> 56);
  return kNumberDigitsKept - count;
}

/// DecodeRecord(raw).Duration, read off the bytes.
inline std::int32_t RecordDuration(const RawRecord& raw) {
  return StampDifference(ReadTimeStamp(raw, kEndStampOffset),
                         ReadTimeStamp(raw, kStartStampOffset));
}

/// Writes `seconds` at `offset` the way ReadTimeStamp reads it (for tools and tests).
void WriteTimeStamp(RawRecord& raw, std::size_t offset, std::int32_t seconds);

/// Writes `digits` ("0" to "?", each the nibble 0 to 15) into `positions` nibbles from byte
/// `offset`, the low nibble of each byte first; positions past the digits get 0xF, the empty
/// mark. The inverse of the decoder's reading, for tools and tests.
void WriteDigits(RawRecord& raw, std::size_t offset, std::size_t positions,
                 std::string_view digits);

/// Converts a stamp in seconds since 1970 to a date-time shifted by exactly 3 hours.
DateTime RecordTimeToDateTime(std::int32_t seconds);

/// Copies `text`, replacing each old[0] by new_[0], or dropping it when `new_` is empty.
/// `old` must not be empty.
std::string ReplaceChar(std::string_view text, std::string_view old, std::string_view new_);

}  // namespace tirview
