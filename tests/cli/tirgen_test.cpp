/*
 * Runs the generator as a child process and judges it by the file it leaves, its exit code and its
 * error text. Generate drives the runs that must succeed and hands back their bytes, while the
 * refusals call RunProcess directly because they expect other codes. The bytes are compared whole
 * for repeatability, then decoded record by record, with raw nibbles and stamps checked beside the
 * decoded fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "process.h"
#include "tirview/core/record/record.h"

namespace tirview::testing {
namespace {

// `args` holds the options and the count: the program goes in front and the output path last. A
// nonzero exit is recorded without stopping, so the file is read all the same.
std::string Generate(const TempDir& dir, const std::string& name, std::vector<std::string> args) {
  args.insert(args.begin(), kTirgen);
  args.push_back(dir / name);
  EXPECT_EQ(RunProcess(args).exit_code, 0);
  return ReadFile(dir / name);
}

TEST(Tirgen, TheSameSeedGivesTheSameBytes) {
  TempDir dir;
  const std::string a = Generate(dir, "a.buf", {"--seed", "7", "500"});
  const std::string b = Generate(dir, "b.buf", {"500", "--seed", "7"});
  const std::string c = Generate(dir, "c.buf", {"--seed", "8", "500"});
  EXPECT_EQ(a.size(), 500 * kRecordSize);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(c.size(), a.size());
  EXPECT_FALSE(a == c);
  EXPECT_EQ(Generate(dir, "empty.buf", {"0"}), "");
}

// The committed sample pins the bytes: a change of the generator on any platform shows here.
TEST(Tirgen, RemakesTheCommittedSample) {
  TempDir dir;
  const std::string made = Generate(dir, "sample.buf", {"--seed", "1", "300"});
  EXPECT_TRUE(made == ReadFile(std::string(SAMPLES_DIR) + "/sample.buf"));
}

// Even positions sit in the low half of a byte, odd ones in the high half: position 5 from byte 12
// is the high half of byte 14.
int Nibble(const RawRecord& r, std::size_t position, std::size_t first_byte) {
  const std::uint8_t byte = r.bytes[first_byte + position / 2];
  return position % 2 == 0 ? byte & 0xF : byte >> 4;
}

bool AllDigits(const std::string& s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

TEST(Tirgen, RecordsLookLikeRealCalls) {
  TempDir dir;
  const std::string bytes = Generate(dir, "calls.buf", {"--seed", "3", "3000"});
  ASSERT_EQ(bytes.size(), 3000 * kRecordSize);
  std::int32_t previous_start = 0, first_start = 0;
  int long_codes = 0, zero_durations = 0;
  std::vector<int> number_lengths(17, 0);
  for (std::size_t at = 0; at < bytes.size(); at += kRecordSize) {
    RawRecord raw;
    for (std::size_t i = 0; i < kRecordSize; ++i)
      raw.bytes[i] = static_cast<std::uint8_t>(bytes[at + i]);
    const DecodedRecord d = DecodeRecord(raw);
    SCOPED_TRACE(at / kRecordSize);
    ASSERT_TRUE(AllDigits(d.Code) && AllDigits(d.Number)) << d.Code << " " << d.Number;
    // Seven digits must begin with 8, five must not, and no other length passes.
    ASSERT_TRUE(d.Code.size() == 7 ? d.Code[0] == '8' : d.Code.size() == 5 && d.Code[0] != '8');
    for (std::size_t p = d.Code.size(); p < 7; ++p) ASSERT_EQ(Nibble(raw, p, 12), 0xF);
    ASSERT_GE(d.Number.size(), 5u);
    ASSERT_LE(d.Number.size(), 16u);
    // A 16-digit number leaves positions 16 and 17, the two halves of byte 27, just before the end
    // stamp at 28.
    for (std::size_t p = d.Number.size(); p < 18; ++p) ASSERT_EQ(Nibble(raw, p, 19), 0xF);
    const std::int32_t start = ReadTimeStamp(raw, 32);
    ASSERT_GE(start, 1767225600);  // 2026-01-01
    ASSERT_LT(start, 1798761600);  // 2027-01-01
    // Starts strictly rise, so no two records share a second; the first is compared with 0.
    ASSERT_GT(start, previous_start);
    if (at == 0) first_start = start;
    previous_start = start;
    ASSERT_GE(d.Duration, 0);
    ASSERT_LE(d.Duration, 3600);
    ASSERT_EQ(ReadTimeStamp(raw, 28), start + d.Duration);
    long_codes += d.Code.size() == 7;
    zero_durations += d.Duration == 0;
    // The length check above keeps the index within the 17 slots.
    ++number_lengths[d.Number.size()];
  }
  EXPECT_GT(long_codes, 0);
  EXPECT_GT(zero_durations, 0);
  for (std::size_t length = 5; length <= 16; ++length) EXPECT_GT(number_lengths[length], 0);
  // Spread over months, not crowded into a day.
  EXPECT_GT(previous_start - first_start, 90 * 86400);
}

TEST(Tirgen, RefusesWrongUsageAndUnwritableOutputs) {
  TempDir dir;
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"10"},
      {"ten", dir / "x.buf"},
      {"--seed", "10", dir / "x.buf"},
      {"--seed", "x", "10", dir / "x.buf"},
      {"-s", "1", "10", dir / "x.buf"},
  };
  for (auto args : usage) {
    SCOPED_TRACE(::testing::PrintToString(args));
    args.insert(args.begin(), kTirgen);
    const ProcessResult r = RunProcess(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "usage: tirgen [--seed S] N OUTPUT\n");
  }
  // The folder `none` was not made, so the arguments are in order and only the output fails: code
  // 1, not 2.
  const ProcessResult r = RunProcess({kTirgen, "10", dir / "none/x.buf"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err, "");
}

}  // namespace
}  // namespace tirview::testing
