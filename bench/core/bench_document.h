#pragma once
// Documents of synthetic record lines for the benchmarks, loaded the way the loader does it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench_records.h"
#include "tirview/core/document.h"
#include "tirview/core/record.h"
#include "tirview/core/record_line.h"

namespace tirview::bench {

// Records with the lines a load makes of them, formatted before anything is timed.
struct LoadedRecords {
  std::vector<RawRecord> raw;
  std::vector<std::string> lines;
  SharedLineFormatter formatter;
};

inline constexpr std::size_t kDistinctRecords = 1 << 14;

inline const LoadedRecords& Loaded() {
  static const LoadedRecords loaded = [] {
    LoadedRecords l{MakeRecords(kDistinctRecords),
                    {},
                    std::make_shared<const RecordLineFormatter>(RussianLike())};
    for (const RawRecord& raw : l.raw) l.lines.push_back(l.formatter->Line(DecodeRecord(raw)));
    return l;
  }();
  return loaded;
}

// Appends `count` records, going round the distinct ones.
inline void Append(TextDocument& document, std::size_t count) {
  const LoadedRecords& loaded = Loaded();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = i % kDistinctRecords;
    document.AppendRecord(loaded.raw[k], loaded.lines[k], loaded.formatter);
  }
}

}  // namespace tirview::bench
