// The filter over a load of 10,000,000 record lines: every line that holds one subscriber's
// number (a few hundred lines), a date no line holds (every line rendered), and a Cyrillic
// word no line can hold. Goal: at most 0.5 s on 4 cores.
// Figures depend on the number of cores: the lines are shared out between threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench_document.h"
#include "tirview/core/document/document.h"
#include "tirview/core/search/document_filter.h"

namespace tirview {
namespace {

constexpr std::int64_t kLines = 10'000'000;

const TextDocument& Document() {
  static const std::unique_ptr<TextDocument> document = [] {
    auto made = std::make_unique<TextDocument>();
    bench::Append(*made, kLines);
    return made;
  }();
  return *document;
}

// The number of the first record, as its line shows it (without the column's padding).
std::u16string FirstNumber() {
  const std::u16string line = Document().Line(0);
  const std::size_t from = line.find(u" | ") + 3;
  return line.substr(from, line.find(u' ', from) - from);
}

void RunFilter(benchmark::State& state, const std::u16string& needle, bool case_sensitive) {
  const TextDocument& document = Document();
  std::size_t kept = 0;
  for (auto _ : state) {
    const auto result = FilterLines(document, needle, case_sensitive, 0, document.LineCount(),
                                    [](std::int64_t) { return true; });
    if (!result) state.SkipWithError("abandoned");
    kept = result ? result->lines.size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["kept"] = static_cast<double>(kept);
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_FilterNumber10M(benchmark::State& state) { RunFilter(state, FirstNumber(), false); }
BENCHMARK(BM_FilterNumber10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterNumberMatchCase10M(benchmark::State& state) { RunFilter(state, FirstNumber(), true); }
BENCHMARK(BM_FilterNumberMatchCase10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterAbsentDate10M(benchmark::State& state) {
  RunFilter(state, u"31.12.2023 23:59", false);
}
BENCHMARK(BM_FilterAbsentDate10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterAbsentWord10M(benchmark::State& state) { RunFilter(state, u"Звонок", false); }
BENCHMARK(BM_FilterAbsentWord10M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tirview
