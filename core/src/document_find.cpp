#include "tirview/core/document_find.h"

#include <string>

namespace tirview {
namespace {

// Lines between two calls of the progress callback: often enough to keep a window
// responsive, rarely enough to cost nothing.
constexpr std::int64_t kLinesPerProgress = 1 << 16;

void Fold(std::u16string& text) {
  for (char16_t& c : text) c = FoldCase(c);
}

// Looks in one line: forward for the first match starting at or after `from`, backward for
// the last one ending at or before `to`.
std::optional<std::int64_t> FindInLine(std::u16string_view line, std::u16string_view needle,
                                       std::int64_t from, std::int64_t to, bool forward) {
  if (forward) {
    if (from > static_cast<std::int64_t>(line.size())) return std::nullopt;
    const auto at = line.find(needle, static_cast<std::size_t>(from));
    if (at == std::u16string_view::npos) return std::nullopt;
    return static_cast<std::int64_t>(at);
  }
  if (to < static_cast<std::int64_t>(needle.size())) return std::nullopt;
  const auto at = line.rfind(needle, static_cast<std::size_t>(to) - needle.size());
  if (at == std::u16string_view::npos) return std::nullopt;
  return static_cast<std::int64_t>(at);
}

class Finder {
 public:
  Finder(const TextDocument& document, std::u16string_view needle, const FindOptions& options,
         const FindProgress& progress)
      : document_(document), needle_(needle), options_(options), progress_(progress) {
    if (!options_.case_sensitive) Fold(needle_);
  }

  // Searches line `line` between the columns `from` and `to` (the bounds of the match).
  std::optional<TextRange> InLine(std::int64_t line, std::int64_t from, std::int64_t to) {
    text_ = document_.Line(line);
    if (!options_.case_sensitive) Fold(text_);
    const auto at = FindInLine(text_, needle_, from, to, options_.forward);
    if (!at) return std::nullopt;
    const auto length = static_cast<std::int64_t>(needle_.size());
    return TextRange{{line, *at}, {line, *at + length}};
  }

  // False once the caller has given up.
  bool Tick() {
    if (++lines_done_ % kLinesPerProgress != 0 || !progress_) return true;
    return progress_(lines_done_);
  }

 private:
  const TextDocument& document_;
  std::u16string needle_;
  FindOptions options_;
  const FindProgress& progress_;
  std::u16string text_;
  std::int64_t lines_done_ = 0;
};

}  // namespace

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);  // А..Я
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);  // Ѐ..Џ, Ё among them
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
  return c;
}

// Line by line from the line of `from` to the end (or the start), then round from the other
// end back to it; the line of `from` is looked at a second time for the part before it.
std::optional<FindResult> FindText(const TextDocument& document, std::u16string_view needle,
                                   TextPosition from, const FindOptions& options,
                                   const FindProgress& progress) {
  if (needle.empty() || needle.find(u'\n') != std::u16string_view::npos) return std::nullopt;
  from = document.Clamp(from);
  Finder finder(document, needle, options, progress);
  const std::int64_t lines = document.LineCount();
  constexpr std::int64_t kWhole = INT64_MAX / 2;
  const bool forward = options.forward;
  // The starting line, on the near side of `from`.
  if (auto range = finder.InLine(from.line, forward ? from.column : 0, forward ? 0 : from.column))
    return FindResult{*range, false};
  for (std::int64_t i = 1; i < lines; ++i) {
    const std::int64_t line = forward ? (from.line + i) % lines : (from.line - i + lines) % lines;
    const bool wrapped = forward ? line < from.line : line > from.line;
    if (auto range = finder.InLine(line, 0, kWhole)) return FindResult{*range, wrapped};
    if (!finder.Tick()) return std::nullopt;
  }
  // The starting line again, for a match on the far side of `from`.
  if (auto range = finder.InLine(from.line, 0, kWhole)) {
    const bool other_side =
        forward ? range->begin.column < from.column : range->end.column > from.column;
    if (other_side) return FindResult{*range, true};
  }
  return std::nullopt;
}

}  // namespace tirview
