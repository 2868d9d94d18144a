#pragma once
// Looking for a needle in whole lines of a document, one range of lines at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "find_needle.h"
#include "piece_table.h"
#include "tirview/core/document.h"
#include "tirview/core/record.h"

namespace tirview::detail {

/// Lines [first, last).
struct LineRange {
  std::int64_t first;
  std::int64_t last;
};

/// The order in which a search visits the lines other than the one it starts on: from the
/// next (or the previous) line round to the line on the other side of it. Visit 1 is the
/// first of them, visit `lines - 1` the last.
struct SearchOrder {
  std::int64_t start;
  std::int64_t lines;
  bool forward;

  /// The lines of visits [a, b), 1 <= a <= b <= lines - 1, as at most two ranges in the
  /// order they are visited.
  std::pair<LineRange, LineRange> Ranges(std::int64_t a, std::int64_t b) const;
  /// Whether the search went round the end (or the start) to reach `line`.
  bool Wrapped(std::int64_t line) const { return forward ? line < start : line > start; }
};

/// Searches lines of `table` for `needle`, rendering record lines again as it goes. Its
/// buffers and formatter caches are its own, so one scanner serves one thread.
class LineScanner {
 public:
  /// With `own_formatters`, record lines are rendered by formatters made here from the
  /// settings of each load's formatter, which belongs to the thread that owns the document.
  LineScanner(const PieceTable& table, const FindNeedle& needle, bool own_formatters);

  /// The first match in search order within lines [first, last): forward from `first`, or
  /// backward from `last - 1` (taking the last match of a line).
  std::optional<TextRange> Scan(std::int64_t first, std::int64_t last, bool forward);
  /// The first match within visits [a, b) of `order`.
  std::optional<TextRange> ScanVisits(const SearchOrder& order, std::int64_t a, std::int64_t b);

 private:
  // Lines [from, to) of piece `k`, in search order.
  std::optional<TextRange> InPiece(std::size_t k, std::int64_t from, std::int64_t to, bool forward);
  std::optional<TextRange> InText(std::size_t k, std::int64_t from, std::int64_t to, bool forward);
  // The column of a match in the line of store record `record`.
  std::optional<std::int64_t> InRecord(std::uint64_t record, bool forward);

  const PieceTable& table_;
  const FindNeedle& needle_;
  ThreadFormatters formatters_;
  RecordReader reader_;
  RecordStore::Run run_{1, 0, nullptr};
  const RecordLineFormatter* formatter_ = nullptr;  // renders the lines of run_
  DecodedRecord decoded_;
  std::string utf8_;
  std::u16string scratch_;
};

}  // namespace tirview::detail
