// The summary of a load of 10,000,000 records, each with a number of its own (the hard case:
// ten million keys to count). Goal: at most 0.3 s on 4 cores.
// Figures depend on the number of cores: the lines are shared out between threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_document.h"
#include "tirview/core/document/document.h"
#include "tirview/core/summary/call_summary.h"

namespace tirview {
namespace {

constexpr std::size_t kRecords = 10'000'000;

const TextDocument& Document() {
  static const std::unique_ptr<TextDocument> document = [] {
    auto made = std::make_unique<TextDocument>();
    const bench::LoadedRecords& loaded = bench::Loaded();
    std::vector<RawRecord> batch;
    for (std::size_t i = 0; i < kRecords; ++i) {
      RawRecord raw = loaded.raw[i % bench::kDistinctRecords];
      WriteDigits(raw, kNumberOffset, kNumberPositions, "79" + std::to_string(100'000'000 + i));
      batch.push_back(raw);
      if (batch.size() == 1 << 16 || i + 1 == kRecords) {
        made->AppendRecords(batch, loaded.formatter);
        batch.clear();
      }
    }
    return made;
  }();
  return *document;
}

void BM_Summary10M(benchmark::State& state) {
  const TextDocument& document = Document();
  const SummaryRequest request{nullptr, FormatSettings{}, {0}};
  std::int64_t calls = 0;
  for (auto _ : state) {
    const auto summary = SummarizeCalls(document, request, [](std::int64_t) { return true; });
    if (!summary) state.SkipWithError("abandoned");
    calls = summary ? summary->calls : 0;
    benchmark::DoNotOptimize(summary);
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
}
BENCHMARK(BM_Summary10M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tirview
