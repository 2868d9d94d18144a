/*
 * Finds the first match, in search order, among the lines of a piece table. ScanVisits turns a
 * span of visits into at most two line ranges, Scan walks the pieces under each range, and InPiece
 * searches a text block whole or renders records one by one. Going backward reverses the pieces,
 * the records and the choice of match within a line. The scanner keeps its current run, formatter
 * and buffers from call to call, so it cannot be shared between threads.
 */
#include "find_scan.h"

#include <algorithm>

namespace tirview::detail {

std::pair<LineRange, LineRange> SearchOrder::Ranges(std::int64_t a, std::int64_t b) const {
  const std::int64_t count = b - a;
  if (forward) {
    const std::int64_t first = (start + a) % lines;
    const std::int64_t head = std::min(count, lines - first);
    return {{first, first + head}, {0, count - head}};
  }
  // The remainder of a negative number is negative in C++, so `lines` is added before the second
  // one: start 2, visit 4 of 10 lines gives -2, then 8.
  const std::int64_t top = ((start - a) % lines + lines) % lines;
  const std::int64_t head = std::min(count, top + 1);
  return {{top + 1 - head, top + 1}, {lines - (count - head), lines}};
}

LineScanner::LineScanner(const PieceTable& table, const FindNeedle& needle, bool own_formatters)
    : table_(table), needle_(needle), formatters_(own_formatters), reader_(table.Store()) {}

// Piece by piece in the direction of the search; a piece is cut to the range at either end.
std::optional<TextRange> LineScanner::Scan(std::int64_t first, std::int64_t last, bool forward) {
  // The second range from Ranges is often empty, and its bounds may then name no line that Locate
  // could find.
  if (first >= last) return std::nullopt;
  if (forward) {
    std::int64_t line = first;
    for (std::size_t k = table_.Locate(line).piece; line < last; ++k) {
      const std::int64_t first_line = table_.FirstLineOf(k);
      const std::int64_t to = std::min(table_.PieceAt(k).count, last - first_line);
      if (auto range = InPiece(k, line - first_line, to, true)) return range;
      line = first_line + to;
    }
    return std::nullopt;
  }
  // `line` is the exclusive end of what is left. In piece 0 `from` equals `first`, which ends the
  // loop before a wrapped `k` is used.
  std::int64_t line = last;
  for (std::size_t k = table_.Locate(line - 1).piece; line > first; --k) {
    const std::int64_t first_line = table_.FirstLineOf(k);
    const std::int64_t from = std::max<std::int64_t>(first - first_line, 0);
    if (auto range = InPiece(k, from, line - first_line, false)) return range;
    line = first_line + from;
  }
  return std::nullopt;
}

std::optional<TextRange> LineScanner::ScanVisits(const SearchOrder& order, std::int64_t a,
                                                 std::int64_t b) {
  const auto [head, tail] = order.Ranges(a, b);
  if (auto range = Scan(head.first, head.last, order.forward)) return range;
  return Scan(tail.first, tail.last, order.forward);
}

std::optional<TextRange> LineScanner::InPiece(std::size_t k, std::int64_t from, std::int64_t to,
                                              bool forward) {
  const Piece& piece = table_.PieceAt(k);
  if (!piece.IsRecords()) return InText(k, from, to, forward);
  const std::int64_t first_line = table_.FirstLineOf(k);
  for (std::int64_t n = 0; n < to - from; ++n) {
    const std::int64_t j = forward ? from + n : to - 1 - n;
    if (auto column = InRecord(static_cast<std::uint64_t>(piece.first + j), forward)) {
      return TextRange{{first_line + j, *column}, {first_line + j, *column + needle_.Length()}};
    }
  }
  return std::nullopt;
}

// A block keeps its lines one after another with their breaks, and no match holds a break:
// the whole part is searched at once, and the match's line found among the line starts.
std::optional<TextRange> LineScanner::InText(std::size_t k, std::int64_t from, std::int64_t to,
                                             bool forward) {
  const Piece& piece = table_.PieceAt(k);
  const TextBlock& block = *piece.block;
  const std::size_t at = needle_.In(block.Lines(piece.first + from, piece.first + to), forward);
  if (at == std::u16string_view::npos) return std::nullopt;
  const auto begin = block.starts.begin() + piece.first + from;
  const std::int64_t offset = *begin + static_cast<std::int64_t>(at);
  // The last line start not beyond the offset: with starts 0, 5, 9 and offset 6, upper_bound stops
  // at 9, so the line starts at 5 and the column is 1.
  const auto start = std::upper_bound(begin, begin + (to - from), offset) - 1;
  const std::int64_t line = table_.FirstLineOf(k) + from + (start - begin);
  const std::int64_t column = offset - *start;
  return TextRange{{line, column}, {line, column + needle_.Length()}};
}

std::optional<std::int64_t> LineScanner::InRecord(std::uint64_t record, bool forward) {
  // `run_` begins as the empty range [1, 0), so the first record always fetches a run and sets
  // `formatter_` before it is used.
  if (record < run_.first || record >= run_.last) {
    run_ = table_.Store().RunOf(record);
    formatter_ = formatters_.For(run_.formatter);
  }
  reader_.Decode(record, decoded_);
  utf8_.clear();
  formatter_->AppendLine(decoded_, utf8_);
  return needle_.InUtf8Line(utf8_, forward, scratch_);
}

}  // namespace tirview::detail
