// Find over a load of 10,000,000 record lines (and of 30,000,000): a text that is absent, so
// every line is looked at, and one that only a line near the end holds. Figures depend on the number of cores:
// large searches are shared out between threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench_document.h"
#include "tirview/core/document/document.h"
#include "tirview/core/search/document_find.h"
#include "tirview/core/record/record.h"

namespace tirview {
namespace {

constexpr std::int64_t kLines = 10'000'000;
// The one line whose number is all fives, this many lines before the end.
constexpr std::int64_t kUniqueFromEnd = 10'000;
constexpr std::u16string_view kUniqueNumber = u"5555555555555555";

RawRecord UniqueRecord(const bench::LoadedRecords& loaded) {
  RawRecord raw = loaded.raw[0];
  for (std::size_t b = 19; b < 27; ++b) raw.bytes[b] = 0x55;  // 16 digits 5
  raw.bytes[27] = 0xFF;                                       // then empty digits
  return raw;
}

std::unique_ptr<TextDocument> Make(const bench::LoadedRecords& loaded,
                                   std::int64_t lines = kLines) {
  auto document = std::make_unique<TextDocument>();
  bench::Append(*document, static_cast<std::size_t>(lines - kUniqueFromEnd), loaded);
  const RawRecord unique = UniqueRecord(loaded);
  document->AppendRecord(unique, loaded.formatter);
  bench::Append(*document, kUniqueFromEnd - 1, loaded);
  return document;
}

// Calls in no order: the formatter's caches of days and minutes help least.
const TextDocument& Unordered() {
  static const std::unique_ptr<TextDocument> document = Make(bench::Loaded());
  return *document;
}

// Calls in the order of their start, as in a switch's file.
const TextDocument& ByStart() {
  static const std::unique_ptr<TextDocument> document = Make(bench::LoadedByStart());
  return *document;
}

// Three times as many lines, made only when asked for: how the shares of a search hold up
// when it takes longer.
const TextDocument& Unordered30M() {
  static const std::unique_ptr<TextDocument> document = Make(bench::Loaded(), 3 * kLines);
  return *document;
}

void RunFind(benchmark::State& state, std::u16string_view needle, bool case_sensitive,
             bool expect_match, const TextDocument& document = Unordered()) {
  const FindOptions options{.forward = true, .case_sensitive = case_sensitive};
  for (auto _ : state) {
    const auto found =
        FindText(document, needle, {0, 0}, options, [](std::int64_t) { return true; });
    if (found.has_value() != expect_match) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * document.LineCount());
}

// A date and time outside the records' three months: a search that finds nothing.
constexpr std::u16string_view kAbsentDate = u"31.12.2023 23:59";
// Letters, which no line holds: the case of every line's letters must be set aside.
constexpr std::u16string_view kAbsentWord = u"Звонок";

void BM_FindAbsentIgnoreCase10M(benchmark::State& state) {
  RunFind(state, kAbsentDate, false, false);
}
BENCHMARK(BM_FindAbsentIgnoreCase10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindAbsentMatchCase10M(benchmark::State& state) {
  RunFind(state, kAbsentDate, true, false);
}
BENCHMARK(BM_FindAbsentMatchCase10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindAbsentWordIgnoreCase10M(benchmark::State& state) {
  RunFind(state, kAbsentWord, false, false);
}
BENCHMARK(BM_FindAbsentWordIgnoreCase10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindNearEndIgnoreCase10M(benchmark::State& state) {
  RunFind(state, kUniqueNumber, false, true);
}
BENCHMARK(BM_FindNearEndIgnoreCase10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindNearEndMatchCase10M(benchmark::State& state) {
  RunFind(state, kUniqueNumber, true, true);
}
BENCHMARK(BM_FindNearEndMatchCase10M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindAbsentIgnoreCase10MByStart(benchmark::State& state) {
  RunFind(state, kAbsentDate, false, false, ByStart());
}
BENCHMARK(BM_FindAbsentIgnoreCase10MByStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindAbsentMatchCase30M(benchmark::State& state) {
  RunFind(state, kAbsentDate, true, false, Unordered30M());
}
BENCHMARK(BM_FindAbsentMatchCase30M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindNearEndMatchCase30M(benchmark::State& state) {
  RunFind(state, kUniqueNumber, true, true, Unordered30M());
}
BENCHMARK(BM_FindNearEndMatchCase30M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tirview
