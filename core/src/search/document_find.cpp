#include "tirview/core/search/document_find.h"

#include <algorithm>
#include <string>

#include "document/document_access.h"
#include "search/find_needle.h"
#include "search/find_parallel.h"
#include "search/find_scan.h"

namespace tirview {
namespace {

using detail::FindNeedle;
using detail::LineScanner;
using detail::SearchOrder;

// Lines one thread searches between two calls of the progress callback: often enough to keep
// a window responsive, rarely enough to cost nothing.
constexpr std::int64_t kLinesPerProgress = 1 << 16;

// The starting line is the one line searched between columns: its text is taken whole.
struct StartLine {
  std::u16string text;
  std::int64_t column;

  // Forward: the first match at or after the column; backward: the last one ending at or
  // before it.
  std::optional<std::int64_t> NearSide(const FindNeedle& needle, bool forward) const {
    const std::u16string_view line(text);
    const auto cut = static_cast<std::size_t>(column);
    const std::size_t at =
        forward ? needle.In(line.substr(cut), true) : needle.In(line.substr(0, cut), false);
    if (at == std::u16string_view::npos) return std::nullopt;
    return static_cast<std::int64_t>(forward ? at + cut : at);
  }

  // The match met when the search comes round to the line again: before the column going
  // forward, past it going backward.
  std::optional<std::int64_t> FarSide(const FindNeedle& needle, bool forward) const {
    const std::size_t at = needle.In(text, forward);
    if (at == std::u16string_view::npos) return std::nullopt;
    const auto begin = static_cast<std::int64_t>(at);
    const bool far = forward ? begin < column : begin + needle.Length() > column;
    if (!far) return std::nullopt;
    return begin;
  }
};

}  // namespace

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
  const StartLine start{document.Line(from.line), from.column};
  if (auto column = start.NearSide(pattern, forward))
    return FindResult{match_at(from.line, *column), false};

  const SearchOrder order{from.line, document.LineCount(), forward};
  const std::uint64_t revision = document.Revision();
  const detail::PieceTable& table = detail::DocumentAccess::Table(document);
  LineScanner scanner(table, pattern, false);
  detail::ParallelScan parallel(table, pattern, order, scanner);
  // The first batch is one thread's, so the caller hears soon; each one after it is shared by
  // every thread and as long on all of them: handing a batch over and gathering it costs each
  // thread a wake, which small batches on many threads would pay over and over.
  std::int64_t batch = kLinesPerProgress;
  for (std::int64_t a = 1; a < order.lines; a += batch, batch = kLinesPerProgress * parallel.Threads()) {
    const std::int64_t b = std::min(a + batch, order.lines);
    if (auto range = parallel.Scan(a, b))
      return FindResult{*range, order.Wrapped(range->begin.line)};
    if (b == order.lines || !progress) continue;
    // The caller may have handled events meanwhile, an edit among them.
    if (!progress(b - 1) || document.Revision() != revision) return std::nullopt;
  }

  if (auto column = start.FarSide(pattern, forward))
    return FindResult{match_at(from.line, *column), true};
  return std::nullopt;
}

}  // namespace tirview
