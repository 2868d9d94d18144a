/*
 * Builds raw records byte by byte at fixed offsets and checks what the decoder, the stamp reader
 * and writer, the digit writer, the time conversion and the character replacement make of them.
 * Most tests walk a table of input bytes and expected results, so a new case is usually one more
 * row. The helpers take a record by value and return the changed copy, which lets calls be nested
 * to fill several fields. Seeded random tests then compare decoding into a reused object with a
 * fresh decode, and the time conversion with an extended-precision quotient.
 */
#include "tirview/core/record/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace tirview {
namespace {

// Byte offsets: the code fills 12..15, the number 19..27, the end stamp 28..31 and the start stamp
// 32..35. The end is stored before the start.
constexpr std::size_t kCodeAt = 12;
constexpr std::size_t kNumberAt = 19;
constexpr std::size_t kEndAt = 28;
constexpr std::size_t kStartAt = 32;

RawRecord WithBytes(std::size_t offset, std::initializer_list<std::uint8_t> bytes,
                    RawRecord raw = {}) {
  std::size_t i = offset;
  // The checked at() throws if the bytes would run past the record, so a wrong offset fails
  // instead of writing elsewhere.
  for (const std::uint8_t b : bytes) raw.bytes.at(i++) = b;
  return raw;
}

// Writes a stamp the way the files store it: high word first, each word little-endian.
RawRecord WithStamp(std::size_t offset, std::int32_t stamp, RawRecord raw = {}) {
  // Shifting the unsigned bit pattern keeps negative stamps well defined. 65538 is 0x00010002 and
  // gives 01 00 02 00.
  const auto u = static_cast<std::uint32_t>(stamp);
  return WithBytes(offset,
                   {static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24),
                    static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)},
                   raw);
}

struct CodeCase {
  std::vector<std::uint8_t> bytes;  // offsets 12..15
  std::string code;
};

// Digits are read low nibble first, and the low nibble of byte 12 sets the length: 8 keeps seven
// digits, other values five. So 18 32 54 F6 reads 8,1,2,3,4,5,6, while 21 43 F5 FF stops after
// 1,2,3,4,5. A nibble is shown as '0' plus its value, hence ':' to '?' for 10 to 15.
TEST(DecodeRecordTest, CodeKeepsSevenDigitsOnlyWhenTheFirstIsEight) {
  const std::vector<CodeCase> cases = {
      {{0x18, 0x32, 0x54, 0xF6}, "8123456"},
      {{0x21, 0x43, 0xF5, 0xFF}, "12345"},    // fillers fall away with the cut
      {{0x28, 0xF3, 0xFF, 0xFF}, "823????"},  // fillers inside the kept part show
      {{0x08, 0x00, 0x00, 0x50}, "8000000"},  // high nibble of byte 15 is not read
      {{0x08, 0x00, 0x00, 0x00}, "8000000"},
      {{0xBA, 0xDC, 0xFE, 0xFF}, ":;<=>"},  // no nibble is rejected
      {{0x00, 0x00, 0x00, 0x00}, "00000"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "?????"},
      {{0x80, 0x00, 0x00, 0x00}, "08000"},  // 8 in the high nibble is the second digit
  };
  for (const CodeCase& c : cases) {
    RawRecord raw;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) raw.bytes[kCodeAt + i] = c.bytes[i];
    EXPECT_EQ(DecodeRecord(raw).Code, c.code) << "expected " << c.code;
  }
}

struct NumberCase {
  std::vector<std::uint8_t> bytes;  // from offset 19
  std::string number;
};

// Here a nibble of 0xF is dropped wherever it stands, unlike in the code, where it shows as '?'.
// 1F F2 3F reads F,1,2,F,F,3 and gives "123". Zero is a real digit, so nine zero bytes give
// sixteen zeros, not an empty number.
TEST(DecodeRecordTest, NumberDropsEmptyPositionsAndShowsSixteenDigits) {
  const std::vector<NumberCase> cases = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
      {{0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87}, "1234567890123456"},
      {{0xA1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "1:"},
      {{0xCB, 0xED, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ";<=>"},
      {{0x1F, 0xF2, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "123"},  // gaps close up
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12}, ""},     // byte 27 unread
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9F, 0x12}, "9"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0000000000000000"},
      {{0x21, 0x43, 0x65, 0x87, 0x09, 0xF1, 0xFF, 0xFF, 0xFF}, "12345678901"},
      {{0x21, 0x43, 0x65, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "12345678"},
      {{0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0xF5, 0x00}, "123456789012345"},
      {{0x21, 0x43, 0x65, 0xF7, 0x98, 0xFF, 0xFF, 0xFF, 0xFF}, "123456789"},  // gap mid-way
      {{0xF1, 0x32, 0x54, 0x76, 0x98, 0xFF, 0xFF, 0xFF, 0xFF}, "123456789"},  // leading filler
  };
  for (const NumberCase& c : cases) {
    RawRecord raw;
    // Nine bytes cover 19..27, right up to the end stamp, but the sixteen digits come from 19..26
    // alone.
    for (std::size_t i = 0; i < c.bytes.size(); ++i) raw.bytes[kNumberAt + i] = c.bytes[i];
    EXPECT_EQ(DecodeRecord(raw).Number, c.number) << "expected " << c.number;
  }
}

TEST(DecodeRecordTest, BytesOutsideTheFieldsAreIgnored) {
  RawRecord base = WithBytes(kCodeAt, {0x18, 0x32, 0x54, 0xF6});
  base = WithBytes(kNumberAt, {0x21, 0x43, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, base);
  base = WithStamp(kStartAt, 1000, base);
  base = WithStamp(kEndAt, 1060, base);
  RawRecord noisy = base;
  // These positions lie before the code, between code and number, and after the start stamp. Byte
  // 27 is left to the number table, which shows that it is not read.
  for (std::size_t i : {0, 5, 11, 16, 17, 18, 36, 40, 43}) noisy.bytes[i] = 0xA5;
  const DecodedRecord a = DecodeRecord(base);
  const DecodedRecord b = DecodeRecord(noisy);
  EXPECT_EQ(a.Code, b.Code);
  EXPECT_EQ(a.Number, b.Number);
  EXPECT_EQ(a.StartTime, b.StartTime);
  EXPECT_EQ(a.EndTime, b.EndTime);
  // Equality of the two decodes would also hold if both were wrong in the same way; 1060 - 1000
  // pins a real value.
  EXPECT_EQ(b.Duration, 60);
}

struct StampCase {
  std::vector<std::uint8_t> bytes;
  std::int32_t value;
};

// A stamp is two 16-bit words, high word first, each with its low byte first. 78 56 34 12 is
// 0x5678 then 0x1234, so 0x56781234.
TEST(ReadTimeStampTest, MoreSignificantWordComesFirst) {
  const std::vector<StampCase> cases = {
      {{0x01, 0x00, 0x02, 0x00}, 65538},     {{0x78, 0x56, 0x34, 0x12}, 0x56781234},
      {{0x00, 0x00, 0x00, 0x00}, 0},         {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0x00, 0x80, 0x00, 0x00}, INT32_MIN}, {{0xFF, 0x7F, 0xFF, 0xFF}, INT32_MAX},
  };
  for (const StampCase& c : cases) {
    RawRecord raw;
    for (std::size_t i = 0; i < 4; ++i) raw.bytes[kStartAt + i] = c.bytes[i];
    EXPECT_EQ(ReadTimeStamp(raw, kStartAt), c.value);
    // The same value is read back at the other stamp's offset, which shows that the offset
    // argument is honoured.
    EXPECT_EQ(ReadTimeStamp(WithStamp(kEndAt, c.value), kEndAt), c.value);
    // The writer tools and tests use lays down exactly these bytes.
    RawRecord written;
    WriteTimeStamp(written, kStartAt, c.value);
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), written.bytes.begin() + kStartAt))
        << c.value;
  }
}

// The writer tools and tests use lays the digits down as the decoder reads them.
TEST(WriteDigitsTest, PacksLowNibbleFirstAndFillsTheRestWithEmptyMarks) {
  struct Case {
    // Positions count nibbles, so 8 cover four bytes and 18 cover nine. A '?' packs as 0xF, the
    // same as an unused position.
    std::size_t offset, positions;
    const char* digits;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {12, 8, "8123456", {0x18, 0x32, 0x54, 0xF6}},
      {12, 8, "12345", {0x21, 0x43, 0xF5, 0xFF}},
      {12, 8, "823????", {0x28, 0xF3, 0xFF, 0xFF}},
      {19, 18, "", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {19, 18, "123456789012345678", {0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87}},
      {19, 18, "1:", {0xA1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    RawRecord raw;
    // Zeros differ from the 0xF marks, so the marks found afterwards must have been written by the
    // call.
    raw.bytes.fill(0x00);
    WriteDigits(raw, c.offset, c.positions, c.digits);
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), raw.bytes.begin() + c.offset))
        << c.digits;
    // The bytes on either side of the field must keep their zeros, or the writer would damage a
    // neighbouring field.
    EXPECT_EQ(raw.bytes[c.offset - 1], 0x00) << c.digits;
    EXPECT_EQ(raw.bytes[c.offset + c.bytes.size()], 0x00) << c.digits;
  }
}

TEST(DecodeRecordTest, EndStampPrecedesStartStampInTheRecord) {
  // The two stamps differ, so reading them from swapped offsets would change both times and the
  // sign of the duration.
  RawRecord raw = WithBytes(kStartAt, {0x01, 0x00, 0x02, 0x00});  // 65538
  raw = WithStamp(kEndAt, 75600, raw);
  const DecodedRecord r = DecodeRecord(raw);
  EXPECT_EQ(r.StartTime, RecordTimeToDateTime(65538));
  // 75600 plus the 10800-second shift is 86400, exactly one day after day 25569.
  EXPECT_EQ(r.EndTime, 25570.0);
  EXPECT_EQ(r.Duration, 75600 - 65538);
}

struct DurationCase {
  std::int32_t start;
  std::int32_t end;
  std::int32_t duration;
};

// A negative duration is kept, not clamped. Beyond the range the difference is taken modulo 2^32:
// INT32_MIN - INT32_MAX is -4294967295, which wraps to 1. Plain signed subtraction would be
// undefined there.
TEST(DecodeRecordTest, DurationIsEndMinusStartWrappingInThirtyTwoBits) {
  const std::vector<DurationCase> cases = {
      {100, 100, 0},
      {100, 50, -50},
      {1709636829, 1709640429, 3600},
      {INT32_MAX, INT32_MIN, 1},
      {INT32_MIN, INT32_MAX, -1},
      {0, INT32_MIN, INT32_MIN},
      {1, INT32_MIN, INT32_MAX},
  };
  for (const DurationCase& c : cases) {
    const RawRecord raw = WithStamp(kEndAt, c.end, WithStamp(kStartAt, c.start));
    EXPECT_EQ(DecodeRecord(raw).Duration, c.duration) << c.start << " .. " << c.end;
  }
}

struct TimeCase {
  std::int32_t stamp;
  long double seconds_since_1899;  // after the 3-hour shift, wrapped
};

TEST(RecordTimeToDateTimeTest, ShiftsByThreeHoursAndWrapsInThirtyTwoBits) {
  // Day 25569 is 1970-01-01 in a count of days, here turned into seconds.
  constexpr long double kEpoch = 25569.0L * 86400;
  const std::vector<TimeCase> cases = {
      {0, kEpoch + 10800},
      {75600, kEpoch + 86400},  // exactly 1970-01-02
      {-10800, kEpoch},
      {1709636829, kEpoch + 1709647629.0L},
      {2147472847, kEpoch + 2147483647.0L},  // the last stamp that does not wrap
      {2147472848, kEpoch - 2147483648.0L},  // wraps to before 1970
      {INT32_MAX, kEpoch - 2147483648.0L + 10799},
      {INT32_MIN, kEpoch - 2147483648.0L + 10800},
  };
  for (const TimeCase& c : cases) {
    const DateTime value = RecordTimeToDateTime(c.stamp);
    // The exact sum of seconds is divided once and then rounded to double, so exact comparison is
    // meant, without a tolerance.
    EXPECT_EQ(value, static_cast<double>(c.seconds_since_1899 / 86400)) << c.stamp;
  }
  EXPECT_EQ(RecordTimeToDateTime(0), 25569.125);
  EXPECT_EQ(RecordTimeToDateTime(75600), 25570.0);
  EXPECT_LT(RecordTimeToDateTime(2147472848), kUnixEpochDay);
  EXPECT_GT(RecordTimeToDateTime(2147472847), kUnixEpochDay);
}

TEST(RecordTimeToDateTimeTest, WholeShownDaysAreExact) {
  for (std::int64_t day = -24855; day <= 24855; day += 97) {
    // Taking off the three hours makes the shifted stamp land on midnight. Day 24855 is the last
    // whose midnight fits: 24855 * 86400 is 2147472000.
    const std::int64_t stamp = day * 86400 - 10800;
    if (stamp < INT32_MIN || stamp > INT32_MAX) continue;
    EXPECT_EQ(RecordTimeToDateTime(static_cast<std::int32_t>(stamp)),
              static_cast<double>(kUnixEpochDay + day));
  }
}

// The value must be the same double whichever way the division is done, or a stamp could
// show another second on another build.
TEST(RecordTimeToDateTimeTest, EqualsTheQuotientTakenInExtendedPrecision) {
  std::mt19937 random(44);
  // The fixed stamps sit at the ends of the range, around the shift's zero at -10800, and on both
  // sides of the wrap after 2147472847.
  std::vector<std::int64_t> stamps = {INT32_MIN, INT32_MIN + 1, -10801,     -10800,   -1, 0,
                                      1,         2147472847,    2147472848, INT32_MAX};
  for (int i = 0; i < 200000; ++i) stamps.push_back(static_cast<std::int32_t>(random()));
  for (const std::int64_t stamp : stamps) {
    const auto s = static_cast<std::int32_t>(stamp);
    // The addition is done unsigned, where wrapping is defined, and only then read as signed.
    const std::int64_t shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) + 10800u);
    const long double seconds = 25569.0L * 86400 + static_cast<long double>(shifted);
    ASSERT_EQ(RecordTimeToDateTime(s), static_cast<double>(seconds / 86400)) << stamp;
  }
}

struct ReplaceCase {
  std::string text, old, new_, expected;
};

// An empty replacement deletes the character, and only the first character of the replacement is
// used, so "yz" inserts "y". Matching goes by whole UTF-8 characters: a bytewise match would break
// the last row, where the two letters share the byte D0.
TEST(ReplaceCharTest, ReplacesOrDropsTheFirstCharacterOfOld) {
  const std::vector<ReplaceCase> cases = {
      {"a?b?", "?", "", "ab"},
      {"???", "?", "", ""},
      {"", "?", "", ""},
      {"abc", "?", "", "abc"},
      {"a?b", "?x", "yz", "ayb"},  // only the first characters count
      {"x?x", "x", "?", "???"},
      {"aaa", "a", "b", "bbb"},
      {"пёс", "ё", "е", "пес"},  // characters, not bytes
      {"a-b", "-", "ж", "aжb"},
      {"жж", "ж", "", ""},
      {"\xD0\xB6", "\xD0\xB7", "", "\xD0\xB6"},  // same lead byte, other character
  };
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceChar(c.text, c.old, c.new_), c.expected)
        << c.text << " / " << c.old << " / " << c.new_;
  }
}

TEST(ReplaceCharTest, EmptyOldLeavesTextAlone) { EXPECT_EQ(ReplaceChar("a?b", "", "x"), "a?b"); }

// Rebuilds the number field without the decoder and leaves fillers visible as '?'. Even positions
// take the low nibble, odd ones the high: position 3 is the high nibble of byte 20.
std::string SixteenNumberDigits(const RawRecord& raw) {
  std::string digits;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t b = raw.bytes[kNumberAt + i / 2];
    digits.push_back(static_cast<char>('0' + (i % 2 == 0 ? b & 0x0F : b >> 4)));
  }
  return digits;
}

TEST(DecodeRecordTest, ReusingOutputMatchesFreshDecodeOnRandomRecords) {
  std::mt19937 rng(20240305);
  std::uniform_int_distribution<int> byte(0, 255);
  // Declared outside the loop so that anything left over from the previous record would show up as
  // a difference.
  DecodedRecord reused;
  for (int n = 0; n < 2000; ++n) {
    RawRecord raw;
    for (auto& b : raw.bytes) b = static_cast<std::uint8_t>(byte(rng));
    // A random low nibble is 8 only about once in sixteen, so every third record is forced to have
    // a seven-digit code. The high nibble stays random.
    if (n % 3 == 0) raw.bytes[kCodeAt] = static_cast<std::uint8_t>((raw.bytes[kCodeAt] & 0xF0) | 8);
    DecodeRecord(raw, reused);
    const DecodedRecord fresh = DecodeRecord(raw);
    ASSERT_EQ(reused.Code, fresh.Code);
    ASSERT_EQ(reused.Number, fresh.Number);
    ASSERT_EQ(reused.StartTime, fresh.StartTime);
    ASSERT_EQ(reused.EndTime, fresh.EndTime);
    ASSERT_EQ(reused.Duration, fresh.Duration);
    // Dropping every '?' from the independent digits must give the decoded number.
    ASSERT_EQ(fresh.Number, ReplaceChar(SixteenNumberDigits(raw), "?", ""));
    ASSERT_EQ(fresh.Code.size(), (raw.bytes[kCodeAt] & 0x0F) == 8 ? 7u : 5u);
    for (const char c : fresh.Code + fresh.Number) {
      ASSERT_TRUE(c >= '0' && c <= '?');
    }
  }
}

TEST(DecodeRecordTest, ReusedOutputKeepsItsBuffers) {
  RawRecord longest = WithBytes(kCodeAt, {0x18, 0x32, 0x54, 0xF6});
  longest = WithBytes(kNumberAt, {0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87}, longest);
  DecodedRecord out;
  // 32 exceeds the longest code (7) and number (16), so no decode has a reason to grow either
  // string.
  out.Code.reserve(32);
  out.Number.reserve(32);
  DecodeRecord(longest, out);
  const char* code = out.Code.data();
  const char* number = out.Number.data();
  for (int i = 0; i < 100; ++i) {
    // Alternating two different records makes the strings be rewritten each time. Unchanged data
    // pointers show that this happens in place, without a new allocation per record.
    DecodeRecord(i % 2 == 0 ? RawRecord{} : longest, out);
    EXPECT_EQ(out.Code.data(), code);
    EXPECT_EQ(out.Number.data(), number);
  }
}

}  // namespace
}  // namespace tirview
