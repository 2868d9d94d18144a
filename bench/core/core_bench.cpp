// Throughput of the per-record work of a load: decoding and building the text line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tirview/core/format_settings.h"
#include "tirview/core/record.h"
#include "tirview/core/record_line.h"

namespace tirview {
namespace {

// A fixed-seed generator keeps the record mix the same from run to run and machine to machine.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

void PutDigits(RawRecord& raw, std::size_t offset, std::size_t positions, std::size_t digits,
               SplitMix64& rng) {
  for (std::size_t i = 0; i < positions; ++i) {
    const std::uint8_t nibble = i < digits ? static_cast<std::uint8_t>(rng.Below(10)) : 0x0F;
    std::uint8_t& byte = raw.bytes[offset + i / 2];
    byte = i % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0) | nibble)
                      : static_cast<std::uint8_t>((byte & 0x0F) | (nibble << 4));
  }
}

// Calls spread over about three months: long and short codes, numbers of 7 to 16 digits,
// durations from nothing to two hours, some starting exactly at the shown midnight.
std::vector<RawRecord> MakeRecords(std::size_t count) {
  SplitMix64 rng(20240305);
  std::vector<RawRecord> records(count);
  const std::uint32_t first = 1704056400;  // shown as 2024-01-01 00:00:00
  for (RawRecord& raw : records) {
    for (auto& b : raw.bytes) b = static_cast<std::uint8_t>(rng.Next());
    PutDigits(raw, 12, 8, 7, rng);
    if (rng.Below(3) == 0) raw.bytes[12] = static_cast<std::uint8_t>((raw.bytes[12] & 0xF0) | 8);
    PutDigits(raw, 19, 18, 7 + rng.Below(10), rng);
    std::uint32_t start = first + rng.Below(90 * 86400);
    if (rng.Below(50) == 0) start -= start % 86400 + 10800 - 86400;  // shown midnight
    WriteTimeStamp(raw, kStartStampOffset, static_cast<std::int32_t>(start));
    WriteTimeStamp(raw, kEndStampOffset, static_cast<std::int32_t>(start + rng.Below(7200)));
  }
  return records;
}

FormatSettings RussianLike() {
  return {.ShortDateFormat = "dd.MM.yyyy", .DateSeparator = ".", .LongTimeFormat = "hh:mm:ss"};
}

const std::vector<RawRecord>& Records() {
  static const std::vector<RawRecord> records = MakeRecords(1 << 14);
  return records;
}

// The same calls in the order of their start, as a switch writes them.
const std::vector<RawRecord>& ChronologicalRecords() {
  static const std::vector<RawRecord> records = [] {
    std::vector<RawRecord> sorted = Records();
    std::sort(sorted.begin(), sorted.end(), [](const RawRecord& a, const RawRecord& b) {
      return ReadTimeStamp(a, 32) < ReadTimeStamp(b, 32);
    });
    return sorted;
  }();
  return records;
}

void RunDecodeAndFormat(benchmark::State& state, const FormatSettings& settings,
                        const std::vector<RawRecord>& records = Records()) {
  const RecordLineFormatter formatter(settings);
  DecodedRecord decoded;
  std::string line;
  line.reserve(256);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const RawRecord& raw : records) {
      DecodeRecord(raw, decoded);
      line.clear();
      formatter.AppendLine(decoded, line);
      benchmark::DoNotOptimize(line.data());
      bytes += line.size();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_DecodeAndFormatRussian(benchmark::State& state) {
  RunDecodeAndFormat(state, RussianLike());
}
BENCHMARK(BM_DecodeAndFormatRussian);

void BM_DecodeAndFormatDefaults(benchmark::State& state) {
  RunDecodeAndFormat(state, FormatSettings{});
}
BENCHMARK(BM_DecodeAndFormatDefaults);

void BM_DecodeAndFormatRussianChronological(benchmark::State& state) {
  RunDecodeAndFormat(state, RussianLike(), ChronologicalRecords());
}
BENCHMARK(BM_DecodeAndFormatRussianChronological);

// The way tirdump's worker threads make their lines: written in place, with no copy.
void BM_DecodeAndWriteLineRussian(benchmark::State& state) {
  const RecordLineFormatter formatter(RussianLike());
  const std::vector<RawRecord>& records = Records();
  DecodedRecord decoded;
  std::vector<char> buffer(1024);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const RawRecord& raw : records) {
      DecodeRecord(raw, decoded);
      buffer.resize(std::max(buffer.size(), formatter.LineBound(decoded)));
      const char* end = formatter.WriteLine(decoded, buffer.data());
      benchmark::DoNotOptimize(end);
      bytes += static_cast<std::size_t>(end - buffer.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DecodeAndWriteLineRussian);

void BM_DecodeOnly(benchmark::State& state) {
  const std::vector<RawRecord>& records = Records();
  DecodedRecord decoded;
  for (auto _ : state) {
    for (const RawRecord& raw : records) {
      DecodeRecord(raw, decoded);
      benchmark::DoNotOptimize(decoded);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
}
BENCHMARK(BM_DecodeOnly);

}  // namespace
}  // namespace tirview

BENCHMARK_MAIN();
