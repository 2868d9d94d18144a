#include "search/find_scan.h"

#include <algorithm>

#include "tirview/core/record/text.h"

namespace tirview::detail {

std::pair<LineRange, LineRange> SearchOrder::Ranges(std::int64_t a, std::int64_t b) const {
  const std::int64_t count = b - a;
  if (forward) {
    const std::int64_t first = (start + a) % lines;
    const std::int64_t head = std::min(count, lines - first);
    return {{first, first + head}, {0, count - head}};
  }
  const std::int64_t top = ((start - a) % lines + lines) % lines;
  const std::int64_t head = std::min(count, top + 1);
  return {{top + 1 - head, top + 1}, {lines - (count - head), lines}};
}

LineScanner::LineScanner(const PieceTable& table, const FindNeedle& needle, bool own_formatters)
    : table_(table), needle_(needle), formatters_(own_formatters), reader_(table.Store()) {}

// Piece by piece in the direction of the search; a piece is cut to the range at either end.
std::optional<TextRange> LineScanner::Scan(std::int64_t first, std::int64_t last, bool forward) {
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

// Record lines go in spans of one packed block and one formatter: a span is rendered as one
// text and searched at once wherever that finds what a search line by line would.
std::optional<TextRange> LineScanner::InPiece(std::size_t k, std::int64_t from, std::int64_t to,
                                              bool forward) {
  const Piece& piece = table_.PieceAt(k);
  if (!piece.IsRecords()) return InText(k, from, to, forward);
  auto first = static_cast<std::uint64_t>(piece.first + from);
  auto last = static_cast<std::uint64_t>(piece.first + to);
  while (first < last) {
    std::optional<RecordMatch> match;
    if (forward) {
      SelectRun(first);
      const std::uint64_t end =
          std::min({last, (first / kBlockRecords + 1) * kBlockRecords, run_.last});
      match = InRecords(first, end, true);
      first = end;
    } else {
      SelectRun(last - 1);
      const std::uint64_t begin =
          std::max({first, (last - 1) / kBlockRecords * kBlockRecords, run_.first});
      match = InRecords(begin, last, false);
      last = begin;
    }
    if (match) {
      const std::int64_t line =
          table_.FirstLineOf(k) + static_cast<std::int64_t>(match->record) - piece.first;
      return TextRange{{line, match->column}, {line, match->column + needle_.Length()}};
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
  const auto start = std::upper_bound(begin, begin + (to - from), offset) - 1;
  const std::int64_t line = table_.FirstLineOf(k) + from + (start - begin);
  const std::int64_t column = offset - *start;
  return TextRange{{line, column}, {line, column + needle_.Length()}};
}

void LineScanner::SelectRun(std::uint64_t record) {
  if (record >= run_.first && record < run_.last) return;
  run_ = table_.Store().RunOf(record);
  formatter_ = formatters_.For(run_.formatter);
  const auto made = std::find_if(sieves_.begin(), sieves_.end(), [&](const auto& sieve) {
    return &sieve->Formatter() == formatter_;
  });
  if (made != sieves_.end()) {
    sieve_ = made->get();
  } else {
    sieve_ = sieves_.emplace_back(std::make_unique<RecordSieve>(needle_, *formatter_)).get();
  }
}

// A needle beyond ASCII is in no line of ASCII date-times, which spares rendering them; a
// needle the fields can rule out is looked for only in the lines they leave.
std::optional<LineScanner::RecordMatch> LineScanner::InRecords(std::uint64_t first,
                                                               std::uint64_t last, bool forward) {
  if (formatter_->AsciiDateTimes() && needle_.NeverInAscii()) return std::nullopt;
  if (sieve_->Chosen() != RecordSieve::Way::kWriteAll)
    return InEachLine(first, last, forward, sieve_);
  if (formatter_->AsciiDateTimes() || needle_.InAnyUtf8Lines())
    return InJoinedLines(first, last, forward);
  return InEachLine(first, last, forward, nullptr);
}

std::optional<LineScanner::RecordMatch> LineScanner::InJoinedLines(std::uint64_t first,
                                                                   std::uint64_t last,
                                                                   bool forward) {
  Render(first, last);
  const auto line_starts = starts_.begin() + static_cast<std::ptrdiff_t>(first - rendered_first_);
  const std::size_t begin = line_starts[0];
  const std::size_t end = line_starts[static_cast<std::ptrdiff_t>(last - first)];
  const std::size_t at =
      needle_.InUtf8Lines(std::string_view(lines_).substr(begin, end - begin), forward);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t offset = begin + at;
  const auto starts_end = line_starts + static_cast<std::ptrdiff_t>(last - first);
  const auto start = std::upper_bound(line_starts, starts_end, offset) - 1;
  const auto column = Utf16Length(std::string_view(lines_).substr(*start, offset - *start));
  return RecordMatch{first + static_cast<std::uint64_t>(start - line_starts),
                     static_cast<std::int64_t>(column)};
}

std::optional<LineScanner::RecordMatch> LineScanner::InEachLine(std::uint64_t first,
                                                                std::uint64_t last, bool forward,
                                                                RecordSieve* sieve) {
  const std::uint64_t count = last - first;
  std::uint64_t candidates = ~std::uint64_t{0};  // bit j: record first + j may hold a match
  if (sieve && sieve->NumbersAlone()) candidates = NumbersHolding(first, last, *sieve);
  if (candidates == 0) return std::nullopt;
  const ShownRecord* shown = reader_.Shown(first, last);
  utf8_.resize(formatter_->ShownLineBound());
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint64_t j = forward ? n : count - 1 - n;
    if ((candidates >> j & 1) == 0 || (sieve && !sieve->MayHold(shown[j]))) continue;
    const char* end = formatter_->WriteShownLine(shown[j], utf8_.data());
    const std::string_view line(utf8_.data(), static_cast<std::size_t>(end - utf8_.data()));
    if (auto column = needle_.InUtf8Line(line, forward, scratch_))
      return RecordMatch{first + j, *column};
  }
  return std::nullopt;
}

// A packed block of decimal numbers is walked over its numbers' digit counts alone; the
// records of a block of nibbles, or not packed yet, are all candidates.
std::uint64_t LineScanner::NumbersHolding(std::uint64_t first, std::uint64_t last,
                                          const RecordSieve& sieve) const {
  const RecordStore& store = table_.Store();
  const std::uint64_t block = first / kBlockRecords;
  if (block >= store.PackedBlocks()) return ~std::uint64_t{0};
  const BlockView view = store.PackedBlock(block);
  if (!view.Decimal()) return ~std::uint64_t{0};
  const std::uint64_t holding = view.NumbersWhere(
      sieve.NumberDigits(),
      [&](std::uint64_t value, unsigned digits) { return sieve.NumberHolds(value, digits); });
  // Bit j of the result is record first + j.
  const auto from = static_cast<unsigned>(first % kBlockRecords);
  const std::uint64_t span = last - first;
  const std::uint64_t mask = span >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1;
  return (holding >> from) & mask;
}

// A span asked for again, part of one rendered before (a filter goes on after each matching
// line), is searched where it lies. The text only grows, so it is written with plain stores.
void LineScanner::Render(std::uint64_t first, std::uint64_t last) {
  if (first >= rendered_first_ && last <= rendered_last_) return;
  const ShownRecord* shown = reader_.Shown(first, last);
  const std::size_t bound = formatter_->ShownLineBound() + 1;
  if (lines_.size() < (last - first) * bound) lines_.resize((last - first) * bound);
  starts_.resize(last - first + 1);
  formatter_->WriteShownLines(shown, last - first, lines_.data(), starts_.data());
  rendered_first_ = first;
  rendered_last_ = last;
}

}  // namespace tirview::detail
