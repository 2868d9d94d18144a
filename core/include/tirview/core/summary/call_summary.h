#pragma once
// What the calls of a text add up to: counts, durations, days, hours and the busiest numbers
// and codes, worked out from the packed records and from typed lines of record form.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tirview/core/document/document.h"
#include "tirview/core/record/format_settings.h"

namespace tirview {

/// A number or a code and its calls.
struct RankedKey {
  std::string key;
  std::int64_t calls = 0;
  std::int64_t seconds = 0;  ///< their total duration
  friend bool operator==(const RankedKey&, const RankedKey&) = default;
};

/// The calls of one calendar day of the start as the lines show it.
struct DayCalls {
  std::int64_t day = 0;  ///< days since 1899-12-30
  std::int64_t calls = 0;
  friend bool operator==(const DayCalls&, const DayCalls&) = default;
};

/// How many of the top keys a summary keeps.
inline constexpr std::size_t kTopKeys = 10;

/// The figures of the lines of record form among the lines summed up.
struct CallSummary {
  std::int64_t calls = 0;
  std::int64_t total_seconds = 0;
  std::int32_t longest = 0;  ///< the longest duration; 0 without calls
  /// The earliest and the latest start, in seconds since 1970 as the lines show them.
  std::int64_t first_start = 0;
  std::int64_t last_start = 0;
  std::vector<DayCalls> days;                ///< days with calls, in order
  std::array<std::int64_t, 24> hours{};      ///< calls by the hour of their start
  std::vector<RankedKey> numbers_by_calls;   ///< the most calls first, up to kTopKeys
  std::vector<RankedKey> numbers_by_seconds; ///< the longest total first
  std::vector<RankedKey> codes_by_calls;
  std::vector<RankedKey> codes_by_seconds;
  /// The calls of each loaded file, by the records it gave; typed lines belong to none.
  std::vector<std::int64_t> file_calls;
  std::int64_t typed_calls = 0;  ///< calls of typed or edited lines
};

/// Between batches, on the calling thread, with the lines looked at so far, while no other
/// thread reads the document; false abandons the summary.
using SummaryProgress = std::function<bool(std::int64_t lines_done)>;

/// Which lines a summary takes, and how.
struct SummaryRequest {
  /// The lines to sum up, ascending; all lines when null.
  const std::vector<std::int64_t>* lines = nullptr;
  /// What typed lines are read with.
  FormatSettings settings;
  /// The record count of the document as each loaded file began (TextDocument::RecordCount).
  std::vector<std::uint64_t> file_starts;
};

/// Sums up the lines of `document` that `request` names: a record's line by its packed
/// fields, any other line when RecordLineReader reads a record in it. Ties among keys go to
/// the smaller key. Read on several threads: the document must not change outside `progress`
/// until this returns; nothing when abandoned.
std::optional<CallSummary> SummarizeCalls(const TextDocument& document,
                                          const SummaryRequest& request,
                                          const SummaryProgress& progress = {});

}  // namespace tirview
