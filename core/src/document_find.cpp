#include "tirview/core/document_find.h"

#include <string>

#include "document_access.h"
#include "find_needle.h"
#include "find_scan.h"

namespace tirview {
namespace {

using detail::FindNeedle;
using detail::LineScanner;

// Lines between two calls of the progress callback: often enough to keep a window
// responsive, rarely enough to cost nothing.
constexpr std::int64_t kLinesPerProgress = 1 << 16;

// Lines [first, last).
struct LineRange {
  std::int64_t first;
  std::int64_t last;
};

// The order in which a search visits the lines other than the one it starts on: from the
// next (or the previous) line round to the line on the other side of it. Visit 1 is the
// first of them, visit `lines - 1` the last.
struct SearchOrder {
  std::int64_t start;
  std::int64_t lines;
  bool forward;

  // The lines of visits [a, b), 1 <= a <= b <= lines - 1, as at most two ranges in the
  // order they are visited.
  std::pair<LineRange, LineRange> Ranges(std::int64_t a, std::int64_t b) const {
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

  // Whether the search went round the end (or the start) to reach `line`.
  bool Wrapped(std::int64_t line) const { return forward ? line < start : line > start; }
};

// The first match in visits [a, b).
std::optional<TextRange> ScanVisits(LineScanner& scanner, const SearchOrder& order,
                                    std::int64_t a, std::int64_t b) {
  const auto [head, tail] = order.Ranges(a, b);
  if (auto range = scanner.Scan(head.first, head.last, order.forward)) return range;
  return scanner.Scan(tail.first, tail.last, order.forward);
}

// The starting line is the one line searched between columns: its text is taken whole.
struct StartLine {
  std::u16string text;
  std::int64_t column;

  // Forward: the first match at or after the column; backward: the last one ending at or
  // before it.
  std::optional<std::int64_t> NearSide(const FindNeedle& needle, bool forward,
                                       std::u16string& scratch) const {
    const std::u16string_view line(text);
    const auto cut = static_cast<std::size_t>(column);
    const std::size_t at = forward ? needle.In(line.substr(cut), true, scratch)
                                   : needle.In(line.substr(0, cut), false, scratch);
    if (at == std::u16string_view::npos) return std::nullopt;
    return static_cast<std::int64_t>(forward ? at + cut : at);
  }

  // The match met when the search comes round to the line again: before the column going
  // forward, past it going backward.
  std::optional<std::int64_t> FarSide(const FindNeedle& needle, bool forward,
                                      std::u16string& scratch) const {
    const std::size_t at = needle.In(text, forward, scratch);
    if (at == std::u16string_view::npos) return std::nullopt;
    const auto begin = static_cast<std::int64_t>(at);
    const bool far = forward ? begin < column : begin + needle.Length() > column;
    if (!far) return std::nullopt;
    return begin;
  }
};

}  // namespace

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);  // А..Я
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);  // Ѐ..Џ, Ё among them
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
  return c;
}

// The near side of the starting line, then the other lines in batches with a word to the
// caller after each, then the far side of the starting line.
std::optional<FindResult> FindText(const TextDocument& document, std::u16string_view needle,
                                   TextPosition from, const FindOptions& options,
                                   const FindProgress& progress) {
  if (needle.empty() || needle.find(u'\n') != std::u16string_view::npos) return std::nullopt;
  from = document.Clamp(from);
  const FindNeedle pattern(needle, options.case_sensitive);
  const bool forward = options.forward;
  const auto match_at = [&](std::int64_t line, std::int64_t column) {
    return TextRange{{line, column}, {line, column + pattern.Length()}};
  };
  std::u16string scratch;
  const StartLine start{document.Line(from.line), from.column};
  if (auto column = start.NearSide(pattern, forward, scratch))
    return FindResult{match_at(from.line, *column), false};

  const SearchOrder order{from.line, document.LineCount(), forward};
  const std::uint64_t revision = document.Revision();
  LineScanner scanner(detail::DocumentAccess::Table(document), pattern, false);
  for (std::int64_t a = 1; a < order.lines; a += kLinesPerProgress) {
    const std::int64_t b = std::min(a + kLinesPerProgress, order.lines);
    if (auto range = ScanVisits(scanner, order, a, b))
      return FindResult{*range, order.Wrapped(range->begin.line)};
    if (b - a < kLinesPerProgress || !progress) continue;
    // The caller may have handled events meanwhile, an edit among them.
    if (!progress(b - 1) || document.Revision() != revision) return std::nullopt;
  }

  if (auto column = start.FarSide(pattern, forward, scratch))
    return FindResult{match_at(from.line, *column), true};
  return std::nullopt;
}

}  // namespace tirview
