// The text area's document: appending loaded records, lookups in a large load, and reading
// large ranges back as a stream or as one string.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_document.h"
#include "bench_records.h"
#include "tirview/core/document/document.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview {
namespace {

using bench::Append;

// One document per size, built once and kept for the benchmarks that read it.
const TextDocument& DocumentOf(std::size_t records) {
  static std::vector<std::pair<std::size_t, std::unique_ptr<TextDocument>>> documents;
  for (const auto& [size, document] : documents) {
    if (size == records) return *document;
  }
  auto document = std::make_unique<TextDocument>();
  Append(*document, records);
  documents.emplace_back(records, std::move(document));
  return *documents.back().second;
}

// The same load after a thousand edits scattered over it: a thousand more pieces to search.
const TextDocument& EditedDocument() {
  static const std::unique_ptr<TextDocument> document = [] {
    auto d = std::make_unique<TextDocument>();
    Append(*d, 10'000'000);
    bench::SplitMix64 rng(7);
    for (int n = 0; n < 1000; ++n) {
      const TextPosition at{static_cast<std::int64_t>(rng.Below(10'000'000)), 20};
      d->Replace({at, at}, u"edited", EditKind::kOther);
    }
    return d;
  }();
  return *document;
}

// Only the appends are timed: the records come ready, as the loader hands them over.
void BM_DocumentAppendRecord(benchmark::State& state) {
  constexpr std::size_t kRecords = 1'000'000;
  TextDocument document;
  for (auto _ : state) {
    state.PauseTiming();
    document.Clear();
    state.ResumeTiming();
    Append(document, kRecords);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}
BENCHMARK(BM_DocumentAppendRecord)->Unit(benchmark::kMillisecond);

void RunLineAtRandom(benchmark::State& state, const TextDocument& document) {
  bench::SplitMix64 rng(11);
  const auto lines = static_cast<std::uint32_t>(document.LineCount());
  for (auto _ : state) {
    const std::u16string line = document.Line(rng.Below(lines));
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_DocumentLineAtRandom10M(benchmark::State& state) {
  RunLineAtRandom(state, DocumentOf(10'000'000));
}
BENCHMARK(BM_DocumentLineAtRandom10M);

void BM_DocumentLineAtRandom10MEdited(benchmark::State& state) {
  RunLineAtRandom(state, EditedDocument());
}
BENCHMARK(BM_DocumentLineAtRandom10MEdited);

void BM_DocumentPositionOfAtRandom10M(benchmark::State& state) {
  const TextDocument& document = DocumentOf(10'000'000);
  bench::SplitMix64 rng(13);
  const auto units = static_cast<std::uint64_t>(document.CharacterCount());
  for (auto _ : state) {
    const auto offset = static_cast<std::int64_t>(rng.Next() % units);
    benchmark::DoNotOptimize(document.OffsetOf(document.PositionOf(offset)));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DocumentPositionOfAtRandom10M);

// What Ctrl+End asks of the document before the paint: the end, then a screen of lines.
void BM_DocumentLastScreen10M(benchmark::State& state) {
  const TextDocument& document = DocumentOf(10'000'000);
  for (auto _ : state) {
    const TextPosition end = document.End();
    std::int64_t units = 0;
    document.ForEachLine(end.line - 60, end.line + 1, [&](std::int64_t, std::u16string_view line) {
      units += static_cast<std::int64_t>(line.size());
    });
    benchmark::DoNotOptimize(units);
  }
}
BENCHMARK(BM_DocumentLastScreen10M)->Unit(benchmark::kMicrosecond);

TextRange Whole(const TextDocument& document) { return {{0, 0}, document.End()}; }

// Save As streams the text this way.
void BM_DocumentForEachChunk1M(benchmark::State& state) {
  const TextDocument& document = DocumentOf(1'000'000);
  std::int64_t units = 0;
  for (auto _ : state) {
    document.ForEachChunk(Whole(document), [&](std::u16string_view chunk) {
      units += static_cast<std::int64_t>(chunk.size());
    });
  }
  state.SetBytesProcessed(units * 2);
}
BENCHMARK(BM_DocumentForEachChunk1M)->Unit(benchmark::kMillisecond);

// Select All + Copy builds the text this way.
void BM_DocumentTextAll1M(benchmark::State& state) {
  const TextDocument& document = DocumentOf(1'000'000);
  std::int64_t units = 0;
  for (auto _ : state) {
    const std::u16string text = document.Text(Whole(document));
    units += static_cast<std::int64_t>(text.size());
  }
  state.SetBytesProcessed(units * 2);
}
BENCHMARK(BM_DocumentTextAll1M)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tirview
