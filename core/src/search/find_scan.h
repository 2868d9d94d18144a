#pragma once
// Looking for a needle in whole lines of a document, one range of lines at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "search/find_needle.h"
#include "search/record_sieve.h"
#include "document/piece_table.h"
#include "tirview/core/document/document.h"
#include "tirview/core/record/record.h"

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
  // A match in the line of store record `record`.
  struct RecordMatch {
    std::uint64_t record;
    std::int64_t column;
  };

  // Lines [from, to) of piece `k`, in search order.
  std::optional<TextRange> InPiece(std::size_t k, std::int64_t from, std::int64_t to, bool forward);
  std::optional<TextRange> InText(std::size_t k, std::int64_t from, std::int64_t to, bool forward);
  // Makes run_, formatter_ and sieve_ those of store record `record`.
  void SelectRun(std::uint64_t record);
  // The match in the lines of records [first, last), which lie in one block and in run_.
  std::optional<RecordMatch> InRecords(std::uint64_t first, std::uint64_t last, bool forward);
  // The same, the lines searched as one text.
  std::optional<RecordMatch> InJoinedLines(std::uint64_t first, std::uint64_t last, bool forward);
  // The same, line by line, leaving out the lines the sieve rules out unless it is null.
  std::optional<RecordMatch> InEachLine(std::uint64_t first, std::uint64_t last, bool forward,
                                        RecordSieve* sieve);
  // A bit j for each record first + j of [first, last), which lie in one block, whose line
  // may hold the needle of digits that only a number can hold.
  std::uint64_t NumbersHolding(std::uint64_t first, std::uint64_t last,
                               const RecordSieve& sieve) const;
  // Makes lines_ hold the lines of records [first, last) unless it holds them already.
  void Render(std::uint64_t first, std::uint64_t last);

  const PieceTable& table_;
  const FindNeedle& needle_;
  ThreadFormatters formatters_;
  RecordReader reader_;
  RecordStore::Run run_{1, 0, nullptr};
  const RecordLineFormatter* formatter_ = nullptr;  // renders the lines of run_
  RecordSieve* sieve_ = nullptr;                     // sieves the lines of run_
  std::vector<std::unique_ptr<RecordSieve>> sieves_;  // one a formatter met
  // The lines of records [rendered_first_, rendered_last_), each followed by '\n', line k
  // from starts_[k] on; starts_ ends with the end of the last line's break.
  std::string lines_;
  std::vector<std::size_t> starts_;
  std::uint64_t rendered_first_ = 0;
  std::uint64_t rendered_last_ = 0;
  std::string utf8_;
  std::u16string scratch_;
};

}  // namespace tirview::detail
