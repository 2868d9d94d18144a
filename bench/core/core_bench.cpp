// Throughput of the per-record work of a load: decoding and building the text line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_records.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview {
namespace {

using bench::MakeRecords;
using bench::RussianLike;

// Times DecodeRecord by itself and together with two ways of producing the line: appending to a
// reused string and writing into a raw buffer. The benchmarks share one set of 16,384 records,
// built on first use in a function-local static. Each fetches its set before its timed loop
// starts, so generating and sorting stay out of the figures.
const std::vector<RawRecord>& Records() {
  static const std::vector<RawRecord> records = MakeRecords(1 << 14);
  return records;
}

// The same calls in the order of their start, as a switch writes them.
const std::vector<RawRecord>& ChronologicalRecords() {
  // ByStart takes its vector by value, so it sorts a copy and the shared set keeps its random
  // order.
  static const std::vector<RawRecord> records = bench::ByStart(Records());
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
      // AppendLine adds to what is there: without the clear, bytes would count earlier lines
      // again. The capacity stays, so lines within the reserved 256 bytes allocate nothing.
      line.clear();
      formatter.AppendLine(decoded, line);
      benchmark::DoNotOptimize(line.data());
      bytes += line.size();
    }
  }
  // One iteration is a full pass over the set: 10 iterations count as 163,840 records.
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
      // WriteLine is given no size, so the room must be there beforehand. The buffer only grows: a
      // bound of 300 leaves it at 1024, one of 1500 enlarges it. Resizing may move the storage, so
      // data() is read afterwards.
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

// A baseline: the other benchmarks' time per record minus this one's approximates the cost of
// building the line.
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
