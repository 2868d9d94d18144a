#pragma once
// Documents of synthetic record lines for the benchmarks, loaded the way the loader does it.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_records.h"
#include "tirview/core/document/document.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview::bench {

// Records with the formatter of their load.
struct LoadedRecords {
  std::vector<RawRecord> raw;
  SharedLineFormatter formatter;
};

inline constexpr std::size_t kDistinctRecords = 1 << 14;

inline LoadedRecords Load(std::vector<RawRecord> raw) {
  return {std::move(raw), std::make_shared<const RecordLineFormatter>(RussianLike())};
}

// Calls in no order.
inline const LoadedRecords& Loaded() {
  static const LoadedRecords loaded = Load(MakeRecords(kDistinctRecords));
  return loaded;
}

// The same calls in the order of their start.
inline const LoadedRecords& LoadedByStart() {
  static const LoadedRecords loaded = Load(ByStart(MakeRecords(kDistinctRecords)));
  return loaded;
}

// Appends `count` records, going round the distinct ones of `loaded`.
inline void Append(TextDocument& document, std::size_t count,
                   const LoadedRecords& loaded = Loaded()) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = i % kDistinctRecords;
    document.AppendRecord(loaded.raw[k], loaded.formatter);
  }
}

}  // namespace tirview::bench
