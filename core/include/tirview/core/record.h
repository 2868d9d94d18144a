#pragma once
// The buffer record as stored on disk and its decoded fields.

#include <array>
#include <cstddef>
#include <cstdint>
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

/// The length of DecodeRecord(raw).Number, read off the bytes.
std::size_t NumberLength(const RawRecord& raw);

/// DecodeRecord(raw).Duration, read off the bytes.
std::int32_t RecordDuration(const RawRecord& raw);

/// The earliest date-time a record can show (its StartTime and EndTime are never earlier).
DateTime FirstRecordTime();

/// The latest date-time a record can show.
DateTime LastRecordTime();

/// Reads the signed 32-bit time stamp at `offset` (more significant 16-bit word first).
std::int32_t ReadTimeStamp(const RawRecord& raw, std::size_t offset);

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
