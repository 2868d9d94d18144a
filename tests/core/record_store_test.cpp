// The packed store gives back, for every record, a record with the very same line, and the
// very lengths and starts it was given.

#include "store/record_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "record/shown_record.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview::detail {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The static pointer is made on the first call and shared from then on, so records appended at
// different places in a test run under one and the same formatter object.
SharedLineFormatter DefaultFormatter() {
  static const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  return formatter;
}

// Compares decoded fields and not raw bytes, since the store only promises the same line:
// positions that are not shown may come back different. The times are compared bit for bit, which
// is stricter than ==, as that would take 0.0 and -0.0 for equal.
void ExpectSameLine(const RawRecord& original, const RawRecord& back, std::uint64_t i) {
  const DecodedRecord want = DecodeRecord(original);
  const DecodedRecord got = DecodeRecord(back);
  EXPECT_EQ(got.Code, want.Code) << "record " << i;
  EXPECT_EQ(got.Number, want.Number) << "record " << i;
  EXPECT_EQ(std::memcmp(&got.StartTime, &want.StartTime, sizeof(DateTime)), 0) << "record " << i;
  EXPECT_EQ(std::memcmp(&got.EndTime, &want.EndTime, sizeof(DateTime)), 0) << "record " << i;
  EXPECT_EQ(got.Duration, want.Duration) << "record " << i;
}

// `starts` has one entry more than `records`, the last being the end of all lines. Each line takes
// its length plus one for the line break: lengths 80 and 81 give starts 0, 81 and 163, so
// Length(0) is 81 - 0 - 1 = 80.
void ExpectHolds(const RecordStore& store, const std::vector<RawRecord>& records,
                 const std::vector<std::int64_t>& starts) {
  ASSERT_EQ(store.Size(), records.size());
  // The store is read directly and through a reader side by side, as the two must give the same
  // record.
  RecordReader reader(store);
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    ExpectSameLine(records[i], store.Raw(i), i);
    ExpectSameLine(records[i], reader.Raw(i), i);
    EXPECT_EQ(store.Length(i), starts[i + 1] - starts[i] - 1) << "record " << i;
    EXPECT_EQ(store.Start(i), starts[i]) << "record " << i;
    EXPECT_EQ(store.Find(0, records.size(), starts[i]), i);
    // The position just before the next start is this line's own break, and it still belongs to
    // this record. With starts 0 and 81, position 80 finds record 0 and 81 finds record 1.
    EXPECT_EQ(store.Find(0, records.size(), starts[i + 1] - 1), i);
  }
  EXPECT_EQ(store.Start(records.size()), starts.back());
}

// Stores filled with `records`, each with the length the default formatter gives, checked
// record by record against them: the line, the length, the start and Find of every start;
// with batches of one block packed at once and of the usual size, while packing may still
// run and once it is done.
void ExpectStoreKeeps(const std::vector<RawRecord>& records) {
  // The size of a batch decides how much gets packed at all, so a small set of records is checked
  // both packed and still unpacked.
  for (const std::uint64_t batch_blocks : {1, 3, 256}) {
    RecordStore store(batch_blocks);
    const SharedLineFormatter formatter = DefaultFormatter();
    std::vector<std::int64_t> starts{0};
    for (const RawRecord& raw : records) {
      // Append returns the length without the line break, hence the extra one.
      starts.push_back(starts.back() + store.Append(raw, formatter) + 1);
    }
    // The first pass comes before Settle on purpose: answers must be right whether or not a block
    // has been packed yet.
    ExpectHolds(store, records, starts);
    store.Settle();
    // Only whole batches are packed, and the integer division drops the rest. Seven blocks' worth
    // of records in batches of three give 7 / 3 * 3 = 6 packed blocks, and the seventh stays as it
    // came.
    EXPECT_EQ(store.PackedBlocks(), records.size() / (batch_blocks * kBlockRecords) * batch_blocks);
    ExpectHolds(store, records, starts);
  }
}

RawRecord Filled(std::uint8_t byte) {
  RawRecord raw;
  raw.bytes.fill(byte);
  return raw;
}

// 0x11 puts the digit 1 in every code and number position, so records made here differ in their
// stamps alone.
RawRecord WithStamps(std::int32_t start, std::int32_t end) {
  RawRecord raw = Filled(0x11);
  WriteTimeStamp(raw, kStartStampOffset, start);
  WriteTimeStamp(raw, kEndStampOffset, end);
  return raw;
}

// The stamps are fixed 100 seconds apart, which leaves the digits as the only thing that varies.
RawRecord WithDigits(std::string_view code, std::string_view number) {
  RawRecord raw = WithStamps(1767225600, 1767225700);
  WriteDigits(raw, kCodeOffset, kCodePositions, code);
  WriteDigits(raw, kNumberOffset, kNumberPositions, number);
  return raw;
}

// Puts one half-byte value at one digit position of an otherwise ordinary record. Even positions
// are the low half of a byte and odd ones the high half: position 3 is the high half of the second
// byte. The digits must be written first, as the nibble replaces one of them.
RawRecord WithNibble(std::size_t offset, std::size_t position, unsigned nibble) {
  RawRecord raw = WithDigits("8123456", "1234567890123456");
  std::uint8_t& byte = raw.bytes[offset + position / 2];
  // The mask keeps the neighbouring digit in the same byte.
  byte = position % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0) | nibble)
                           : static_cast<std::uint8_t>((byte & 0x0F) | (nibble << 4));
  return raw;
}

// The edge records, each of them a block of its own too: repeated to fill one.
std::vector<RawRecord> EdgeRecords() {
  // In the wrapping case, 2147472848 + 10800 is 2147483648, one more than a signed 32-bit value
  // can hold, while a stamp one second earlier would still fit.
  std::vector<RawRecord> edges = {
      Filled(0xFF),  // every position empty, both stamps -1
      Filled(0x00),
      Filled(0xAA),
      WithDigits("823", ""),                  // a long code shows its fillers
      WithDigits("12345", "1"),
      WithDigits("8000000", "0000000000000000"),
      WithDigits("99999", "9999999999999999"),
      WithDigits("?????", "????????????????"),
      WithDigits("8:;<=>?", "0:1;2<3=4>5?6789"),
      WithDigits("1?3", "1?2?3"),              // fillers between digits fall away
      WithDigits("12345", "123456789012345678"),  // the last two positions never show
      WithStamps(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()),
      WithStamps(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()),
      WithStamps(0, 0),
      WithStamps(75600, 75600),                 // midnight of the shown time
      WithStamps(2147472848, 2147483647),       // wraps before 1970 when shifted
      WithStamps(1767225600, 1767225000),       // the end before the start
      WithStamps(-1, 1),
  };
  // Every value above 9 at each of the 8 code positions, 48 records in all. At position 0 the
  // nibble takes the place of the leading 8 of a seven-character code.
  for (std::size_t position = 0; position < 8; ++position) {
    for (unsigned nibble = 10; nibble <= 15; ++nibble) {
      edges.push_back(WithNibble(kCodeOffset, position, nibble));
    }
  }
  // The same for the 18 number positions, 108 records, including the two at the end that are not
  // shown.
  for (std::size_t position = 0; position < 18; ++position) {
    for (unsigned nibble = 10; nibble <= 15; ++nibble) {
      edges.push_back(WithNibble(kNumberOffset, position, nibble));
    }
  }
  return edges;
}

// The records go in as EdgeRecords lists them, so stamps from opposite ends of the range and
// unlike digits stand next to each other.
TEST(RecordStoreTest, EveryEdgeRecordKeepsItsLineAmongOthers) {
  ExpectStoreKeeps(EdgeRecords());
}

// The three extra copies spill past the first full block, so the same record is also read back
// from a block that is not yet full.
TEST(RecordStoreTest, EveryEdgeRecordKeepsItsLineInABlockOfItsOwn) {
  for (const RawRecord& edge : EdgeRecords()) {
    ExpectStoreKeeps(std::vector<RawRecord>(kBlockRecords + 3, edge));
  }
}

TEST(RecordStoreTest, EachEdgeRecordAmongOrderlyOnesKeepsItsLine) {
  // One odd record in a block of orderly ones widens the block's fields for all of them.
  for (const RawRecord& edge : EdgeRecords()) {
    // Two blocks' worth of records, with start, duration and number each rising by one. The odd
    // one replaces a record in the middle of the first block, so orderly records stand on both
    // sides of it and the second block holds none but orderly ones.
    std::vector<RawRecord> records;
    for (std::int32_t i = 0; i < 2 * static_cast<std::int32_t>(kBlockRecords); ++i) {
      records.push_back(WithStamps(1767225600 + i, 1767225600 + 2 * i));
      WriteDigits(records.back(), kNumberOffset, kNumberPositions, std::to_string(1000 + i));
    }
    records[kBlockRecords / 2] = edge;
    ExpectStoreKeeps(records);
  }
}

TEST(RecordStoreTest, StartsThatFallAndCodesThatChangeEveryRecordKeepTheirLines) {
  std::vector<RawRecord> records;
  for (std::int32_t i = 0; i < 300; ++i) {
    // Even records move forward in time and odd ones back, by a growing distance: record 2 is 2000
    // seconds after the base and record 3 is 3000 before it, a step of -5000. Storage that counted
    // on rising starts would fail here.
    const std::int32_t start = 1767225600 + (i % 2 == 0 ? i * 1000 : -i * 1000);
    // Durations run from -300 to 300 seconds, so some ends come before their starts.
    RawRecord raw = WithStamps(start, start + (i % 7) * 100 - 300);
    // Every third code has seven digits and the others five, so both lengths alternate within a
    // block.
    WriteDigits(raw, kCodeOffset, kCodePositions, std::to_string(i % 3 == 0 ? 8'100'000 + i : 10000 + i * 7));
    // Between 0 and 16 copies of one digit: record 16 has sixteen sixes and record 17 an empty
    // number.
    WriteDigits(raw, kNumberOffset, kNumberPositions, std::string(static_cast<std::size_t>(i % 17), static_cast<char>('0' + i % 10)));
    records.push_back(raw);
  }
  ExpectStoreKeeps(records);
}

TEST(RecordStoreTest, ALongRunOfRandomBytesKeepsEveryLine) {
  std::mt19937_64 random(18);
  std::vector<RawRecord> records(100'000);
  for (RawRecord& raw : records) {
    // The random words are 8 bytes but a record is 44, so the last word is used only in part; the
    // check on kRecordSize keeps the inner loop inside the record.
    for (std::size_t i = 0; i < kRecordSize; i += 8) {
      std::uint64_t word = random();
      for (std::size_t j = i; j < i + 8 && j < kRecordSize; ++j, word >>= 8) raw.bytes[j] = static_cast<std::uint8_t>(word);
    }
  }
  ExpectStoreKeeps(records);
}

// Mostly orderly records with every kind of odd one mixed in at random.
TEST(RecordStoreTest, ALongRunOfMixedRecordsKeepsEveryLine) {
  std::mt19937_64 random(1801);
  const std::vector<RawRecord> edges = EdgeRecords();
  std::vector<RawRecord> records;
  std::int32_t start = 1767225600;
  for (int i = 0; i < 100'000; ++i) {
    // About one record in 50 is an edge record. It leaves `start` alone, so the orderly sequence
    // carries on after it.
    if (random() % 50 == 0) {
      records.push_back(edges[random() % edges.size()]);
      continue;
    }
    // Starts rise by 0 to 29 seconds, so equal starts occur. Even 100,000 steps add under 3
    // million, far from the 32-bit limit.
    start += static_cast<std::int32_t>(random() % 30);
    RawRecord raw = WithStamps(start, start + static_cast<std::int32_t>(random() % 3600));
    std::string number;
    // `n` is drawn once, in the loop's first part, and gives a number of 5 to 16 digits.
    for (std::uint64_t n = 5 + random() % 12; number.size() < n;) number += static_cast<char>('0' + random() % 10);
    WriteDigits(raw, kNumberOffset, kNumberPositions, number);
    WriteDigits(raw, kCodeOffset, kCodePositions, std::to_string(10000 + random() % 90000));
    records.push_back(raw);
  }
  ExpectStoreKeeps(records);
}

// Lengths under other regional settings differ from what the fields give, by any amount.
TEST(RecordStoreTest, AnyLengthComesBackAsGiven) {
  RecordStore store(2);
  const SharedLineFormatter formatter = DefaultFormatter();
  std::mt19937_64 random(7);
  // Lengths a line made from the fields could not have, among them 0 and values too large for 32
  // bits. They must not be cut down or replaced by a computed length.
  const std::vector<std::int64_t> odd = {0, 1, 76, 77, 1 << 29, (std::int64_t{1} << 30) + 5,
                                         std::int64_t{1} << 40};
  std::vector<std::int64_t> lengths;
  std::vector<std::int64_t> starts{0};
  for (int i = 0; i < 5000; ++i) {
    // A third of the lengths are odd ones and the others lie between 70 and 109, so both kinds
    // share blocks.
    const std::int64_t length = random() % 3 == 0 ? odd[random() % odd.size()] : 70 + static_cast<std::int64_t>(random() % 40);
    store.Append(WithDigits("12345", std::to_string(random() % 100000)), length, formatter);
    lengths.push_back(length);
    starts.push_back(starts.back() + length + 1);
  }
  store.Settle();
  // Without this the checks below could pass on records that were never packed.
  ASSERT_GT(store.PackedBlocks(), 0u);
  for (std::uint64_t i = 0; i < lengths.size(); ++i) {
    EXPECT_EQ(store.Length(i), lengths[i]) << i;
    EXPECT_EQ(store.Start(i), starts[i]) << i;
    // This position is the line's break. A line of length 0 has only that one position, so its
    // start and its end find the same record.
    EXPECT_EQ(store.Find(0, lengths.size(), starts[i] + lengths[i]), i);
  }
}

// Records appended a span at a time, in spans of every kind of size against the blocks and
// the batches, under two formatters in turn: the store holds what it holds when they come one
// by one, group figures and runs included.
TEST(RecordStoreTest, SpansOfRecordsGoInAsTheRecordsOneByOne) {
  FormatSettings long_names;
  long_names.ShortDateFormat = "dddd, d mmmm yyyy";
  const std::vector<SharedLineFormatter> formatters = {
      DefaultFormatter(), std::make_shared<const RecordLineFormatter>(long_names)};
  std::mt19937_64 random(44);
  // Nine blocks fill three batches of three exactly; the 77 records more leave a remainder for the
  // last span to end in.
  std::vector<RawRecord> records(3 * 3 * kBlockRecords + 77);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto start = static_cast<std::int32_t>(1767225600 + i * 4000);
    records[i] = WithStamps(start, start + static_cast<std::int32_t>(random() % 100000));
    WriteDigits(records[i], kNumberOffset, kNumberPositions, std::to_string(random() % 1000000000));
  }
  // With spans of 7 and a change every 3 spans, records 0 to 20 go in under the first formatter
  // and 21 to 41 under the second. The last case hands over everything in one call.
  const struct {
    std::size_t span;
    std::size_t formatter_every;  // spans before the formatter changes
  } cases[] = {{1, 1000}, {7, 3}, {kBlockRecords - 1, 1}, {kBlockRecords, 2},
               {kBlockRecords + 1, 1000}, {3 * kBlockRecords + 5, 1}, {records.size(), 1}};
  for (const auto& c : cases) {
    RecordStore one(3);
    RecordStore spans(3);
    for (std::size_t at = 0, n = 0; at < records.size(); at += c.span, ++n) {
      const SharedLineFormatter& formatter = formatters[n / c.formatter_every % 2];
      // The last span is cut to what is left.
      const std::size_t count = std::min(c.span, records.size() - at);
      std::int64_t chars = 0;
      // Appending a span returns its characters with a break for each line, while appending one
      // record returns the bare length, so one is added per record.
      for (std::size_t i = at; i < at + count; ++i) chars += one.Append(records[i], formatter) + 1;
      EXPECT_EQ(spans.Append(std::span(records).subspan(at, count), formatter), chars) << at;
    }
    // An empty span adds no characters, and the size check that follows shows it adds no record
    // either.
    EXPECT_EQ(spans.Append(std::span<const RawRecord>(), formatters[0]), 0);
    ASSERT_EQ(spans.Size(), one.Size()) << c.span;
    // The first round reads while packing may be under way; both stores are settled at its end,
    // and the second round must find the same.
    for (int settled = 0; settled < 2; ++settled) {
      for (std::uint64_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(spans.Length(i), one.Length(i)) << c.span << " " << i;
        EXPECT_EQ(spans.Start(i), one.Start(i)) << c.span << " " << i;
        EXPECT_EQ(spans.RunOf(i).first, one.RunOf(i).first) << c.span << " " << i;
        EXPECT_EQ(spans.RunOf(i).formatter, one.RunOf(i).formatter) << c.span << " " << i;
        ExpectSameLine(records[i], spans.Raw(i), i);
      }
      EXPECT_EQ(spans.Start(records.size()), one.Start(records.size()));
      // Stepping by 37 moves the edge of the range through different places in the blocks. At 0
      // the second call asks about an empty range, where both stores must still agree.
      for (std::uint64_t first = 0; first < records.size(); first += 37) {
        EXPECT_EQ(spans.LongestIn(first, records.size()), one.LongestIn(first, records.size()))
            << c.span << " " << first;
        EXPECT_EQ(spans.LongestIn(0, first), one.LongestIn(0, first)) << c.span << " " << first;
      }
      spans.Settle();
      one.Settle();
    }
  }
}

// Month names make date-times of every width: the lengths differ from what the fields give.
TEST(RecordStoreTest, LengthsUnderSettingsOfLongNamesAreTheFormattersOwn) {
  FormatSettings settings;
  settings.ShortDateFormat = "dddd, d mmmm yyyy";
  const auto formatter = std::make_shared<const RecordLineFormatter>(settings);
  // Guards the premise: if these settings had date-times of one width, the test would no longer
  // cover lengths the fields alone do not determine.
  ASSERT_FALSE(formatter->FixedDateTimes());
  RecordStore store(1);
  std::vector<std::int64_t> lengths;
  for (std::int32_t i = 0; i < 1000; ++i) {
    // Starts are 8 hours apart and ends 12, so 1000 records pass through every weekday and month
    // name, and through midnight, where the text is shorter.
    const RawRecord raw = WithStamps(1767225600 + i * 86400 / 3, 1767225600 + i * 86400 / 2);
    lengths.push_back(store.Append(raw, formatter));
    EXPECT_EQ(lengths.back(), static_cast<std::int64_t>(formatter->LineLength(raw)));
  }
  store.Settle();
  for (std::uint64_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(store.Length(i), lengths[i]) << i;
}

TEST(RecordStoreTest, AReaderGivesTheSameRecordsInEveryOrder) {
  std::vector<RawRecord> records;
  for (std::int32_t i = 0; i < 1000; ++i) {
    RawRecord raw = WithStamps(1767225600 + i * 3, 1767225600 + i * 5);
    WriteDigits(raw, kNumberOffset, kNumberPositions, std::to_string(i * 7919));
    records.push_back(raw);
  }
  RecordStore store(1);
  // The length is a fixed 80 because this test looks only at the records, not at their lengths.
  for (const RawRecord& raw : records) store.Append(raw, 80, DefaultFormatter());
  store.Settle();
  RecordReader forward(store);
  RecordReader backward(store);
  RecordReader jumping(store);
  std::mt19937_64 random(3);
  // The three readers take turns on one store, so whatever one of them keeps between calls must
  // neither disturb the others nor depend on the order of reading.
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    ExpectSameLine(records[i], forward.Raw(i), i);
    const std::uint64_t back = records.size() - 1 - i;
    ExpectSameLine(records[back], backward.Raw(back), back);
    const std::uint64_t at = random() % records.size();
    ExpectSameLine(records[at], jumping.Raw(at), at);
  }
}

TEST(RecordStoreTest, ClearForgetsEverythingAndTheStoreFillsAgain) {
  RecordStore store(1);
  for (std::int32_t i = 0; i < 200; ++i) store.Append(WithStamps(i, i), 80, DefaultFormatter());
  // Clear comes with no Settle before it, so it has to cope with packing that may still be
  // running.
  store.Clear();
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_EQ(store.Start(0), 0);
  ExpectSameLine(WithStamps(0, 0), WithStamps(0, 0), 0);
  const RawRecord raw = WithDigits("8765432", "555");
  // The new record must take index 0 and the length given now, with nothing left from the 200
  // before it.
  store.Append(raw, 81, DefaultFormatter());
  EXPECT_EQ(store.Length(0), 81);
  ExpectSameLine(raw, store.Raw(0), 0);
}

// For paths that decode by themselves and give no raw bytes back; the expected fields come from
// DecodeRecord on the original.
void ExpectSameDecoded(const RawRecord& original, const DecodedRecord& got, std::uint64_t i) {
  const DecodedRecord want = DecodeRecord(original);
  EXPECT_EQ(got.Code, want.Code) << "record " << i;
  EXPECT_EQ(got.Number, want.Number) << "record " << i;
  EXPECT_EQ(std::memcmp(&got.StartTime, &want.StartTime, sizeof(DateTime)), 0) << "record " << i;
  EXPECT_EQ(std::memcmp(&got.EndTime, &want.EndTime, sizeof(DateTime)), 0) << "record " << i;
  EXPECT_EQ(got.Duration, want.Duration) << "record " << i;
}

// Random bytes, the edge records and orderly ones with codes of both lengths.
std::vector<RawRecord> DecodeCases() {
  // The seed is fixed and local, so each test that calls this works on the same list. One pass of
  // the loop adds two records, a random one and an orderly one.
  std::vector<RawRecord> records = EdgeRecords();
  std::mt19937_64 random(29);
  for (int i = 0; i < 20'000; ++i) {
    RawRecord raw;
    for (auto& byte : raw.bytes) byte = static_cast<std::uint8_t>(random());
    records.push_back(raw);
    raw = WithStamps(1767225600 + i, 1767225600 + i * 3);
    const std::uint64_t code = random() % 3 == 0 ? 8'000'000 + random() % 1'000'000 : random() % 100'000;
    std::string digits = std::to_string(code);
    // Short codes are filled with zeros to five digits, so 42 becomes 00042. The min keeps the
    // unsigned subtraction from going below zero.
    if (code < 8'000'000) digits.insert(0, 5 - std::min<std::size_t>(5, digits.size()), '0');
    WriteDigits(raw, kCodeOffset, kCodePositions, digits);
    // A cut at 0 to 16 digits, so empty numbers are among them.
    WriteDigits(raw, kNumberOffset, kNumberPositions, std::to_string(random()).substr(0, random() % 17));
    records.push_back(raw);
  }
  return records;
}

TEST(RecordStoreTest, TheShownPartDecodesAsTheRecordsBytes) {
  // One object takes every result in turn, so characters left from a longer code or number would
  // show up in the next comparison.
  DecodedRecord decoded;
  std::uint64_t i = 0;
  for (const RawRecord& raw : DecodeCases()) {
    DecodeShown(ShownOf(raw), decoded);
    ExpectSameDecoded(raw, decoded, i++);
  }
}

// A block's records read side by side, the unusual ones among them done again one by one,
// give each record's own shown part, whatever else shares the block.
TEST(RecordStoreTest, TheRecordsOfABlockReadAtOnceAreShownAsEachAlone) {
  const std::vector<RawRecord> records = DecodeCases();
  ShownColumns columns;
  // ShownColumnsOf reads kShownColumns records at a time, so the loop stops before a group that
  // would run past the end.
  for (std::size_t first = 0; first + kShownColumns <= records.size(); first += kShownColumns) {
    ShownColumnsOf(records.data() + first, columns);
    for (unsigned j = 0; j < kShownColumns; ++j) {
      const ShownRecord want = ShownOf(records[first + j]);
      const std::size_t i = first + j;
      ASSERT_EQ(columns.code[j], want.code) << "record " << i;
      ASSERT_EQ(columns.number[j], want.number) << "record " << i;
      ASSERT_EQ(columns.digits[j], want.digits) << "record " << i;
      // The column only has to be nonzero for true, so it is turned into a bool before comparing.
      ASSERT_EQ(columns.decimal[j] != 0, want.decimal) << "record " << i;
      ASSERT_EQ(columns.start[j], want.start) << "record " << i;
      ASSERT_EQ(columns.duration[j], want.duration) << "record " << i;
    }
  }
}

// Lengths of a block's records at once are those of each alone: durations about every power
// of ten, of either sign, the ends of the range, against every count of digits.
TEST(RecordStoreTest, TheLengthsOfABlockAreThoseOfEachRecord) {
  std::vector<std::int32_t> durations = {0, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::min() + 1};
  // The counter is 64-bit because the last step takes it to 10,000,000,000 before the loop ends.
  // Around 1000 the values 999, 1000 and 1001 cross from three digits to four, and -999 takes four
  // characters with its sign.
  for (std::int64_t power = 1; power <= 1'000'000'000; power *= 10) {
    for (const std::int64_t near : {power - 1, power, power + 1}) {
      durations.push_back(static_cast<std::int32_t>(near));
      durations.push_back(static_cast<std::int32_t>(-near));
    }
  }
  // Starting from zeros gives the places not yet filled a valid case: no digits and a duration of
  // 0.
  ShownColumns columns{};
  std::int64_t lengths[kShownColumns];
  std::size_t at = 0;
  for (unsigned digits = 0; digits <= 16; ++digits) {
    for (const std::int32_t duration : durations) {
      // Each case at every place of the block in turn, the others filled on.
      const unsigned j = static_cast<unsigned>(at++ % kShownColumns);
      columns.digits[j] = static_cast<std::uint8_t>(digits);
      columns.duration[j] = static_cast<std::uint32_t>(duration);
      // All lengths are worked out again after each single change, so a place that affected its
      // neighbours would be caught.
      FixedWidthLineLengths(columns, lengths);
      for (unsigned k = 0; k < kShownColumns; ++k) {
        ASSERT_EQ(lengths[k], static_cast<std::int64_t>(FixedWidthLineLength(
                                  columns.digits[k], static_cast<std::int32_t>(columns.duration[k]))))
            << "digits " << unsigned{columns.digits[k]} << ", duration "
            << static_cast<std::int32_t>(columns.duration[k]);
      }
    }
  }
}

// Batches filled on the packing threads under settings whose lines take what their fields
// give are measured from the fields read for packing: every kind of record keeps its line and
// the length the formatter gives it.
TEST(RecordStoreTest, BatchesOfEveryKindOfRecordKeepTheirLinesAndLengths) {
  const std::vector<RawRecord> records = DecodeCases();
  const SharedLineFormatter formatter = DefaultFormatter();
  // Only settings with date-times of fixed width take the path tested here.
  ASSERT_TRUE(formatter->FixedDateTimes());
  RecordStore store(3);
  const std::uint64_t batch = store.BatchRecords();
  // Records beyond the last whole batch are left out, as each fill must supply a full one.
  const std::uint64_t batches = records.size() / batch;
  for (std::uint64_t b = 0; b < batches; ++b) {
    // Each batch owns its position, kept alive by the lambda, so fills do not depend on one
    // another. The position moves on with each call, so a batch may be filled in one piece or
    // several. `records` is captured by reference and must outlive the fills.
    auto next = std::make_shared<std::size_t>(b * batch);
    store.StartBatch(
        [&records, next](std::span<RawRecord> room) {
          std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(*next), room.size(), room.begin());
          *next += room.size();
          return room.size();
        },
        formatter);
    std::uint64_t count = 0;
    store.TakeBatch(count);
    ASSERT_EQ(count, batch);
  }
  ASSERT_EQ(store.Size(), batches * batch);
  // The expected start is the running sum of lengths plus one break per line, across batches as
  // well as within them.
  std::int64_t start = 0;
  for (std::uint64_t i = 0; i < store.Size(); ++i) {
    const auto length = static_cast<std::int64_t>(formatter->LineLength(records[i]));
    ASSERT_EQ(store.Length(i), length) << "record " << i;
    ASSERT_EQ(store.Start(i), start) << "record " << i;
    ExpectSameLine(records[i], store.Raw(i), i);
    start += length + 1;
  }
}

TEST(RecordStoreTest, AReaderDecodesTheSameRecordsInEveryOrder) {
  const std::vector<RawRecord> records = DecodeCases();
  for (const std::uint64_t batch_blocks : {1, 256}) {
    RecordStore store(batch_blocks);
    for (const RawRecord& raw : records) store.Append(raw, 80, DefaultFormatter());
    store.Settle();
    RecordReader forward(store);
    RecordReader backward(store);
    RecordReader jumping(store);
    std::mt19937_64 random(5);
    DecodedRecord decoded;
    // All three readers write into the same `decoded`, so a field that one of them failed to set
    // would keep the value of a different record.
    for (std::uint64_t i = 0; i < records.size(); ++i) {
      forward.Decode(i, decoded);
      ExpectSameDecoded(records[i], decoded, i);
      const std::uint64_t back = records.size() - 1 - i;
      backward.Decode(back, decoded);
      ExpectSameDecoded(records[back], decoded, back);
      const std::uint64_t at = random() % records.size();
      jumping.Decode(at, decoded);
      ExpectSameDecoded(records[at], decoded, at);
    }
  }
}

}  // namespace
}  // namespace tirview::detail
