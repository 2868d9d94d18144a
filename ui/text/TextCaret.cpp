#include "text/TextCaret.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <string_view>

namespace tirview::ui {
namespace {

// What a word move or a double click treats as one run: letters and digits (with their
// accents and the halves of surrogate pairs), spaces, or any other signs.
enum class Run { kWord, kSpace, kSign };

Run RunOf(char16_t unit) {
  const QChar c(unit);
  if (c.isSpace()) return Run::kSpace;
  if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || unit == u'_') return Run::kWord;
  return Run::kSign;
}

std::int64_t Size(std::u16string_view s) { return static_cast<std::int64_t>(s.size()); }

char16_t At(std::u16string_view s, std::int64_t i) { return s[static_cast<std::size_t>(i)]; }

// Calls `use` with the text of line `line`, copied only when it is a record's line.
template <typename Use>
auto WithLine(const TextDocument& doc, std::int64_t line, Use use) {
  decltype(use(std::u16string_view())) result{};
  doc.ForEachLine(line, line + 1,
                  [&](std::int64_t, std::u16string_view text) { result = use(text); });
  return result;
}

// Characters as the user sees them are short: the boundaries next to a column are found in
// this many code units either side, so a long line is not taken apart whole.
constexpr std::int64_t kGraphemeReach = 256;

// A place near `from` (moving by `step`) before which a character as the user sees it always
// begins: before printable ASCII, which no accent or joiner precedes, or an end of the line.
std::int64_t SafeCut(std::u16string_view line, std::int64_t from, std::int64_t step) {
  for (std::int64_t i = from, tries = 0; i > 0 && i < Size(line) && tries < kGraphemeReach;
       i += step, ++tries) {
    const char16_t c = At(line, i);
    if (c >= 0x20 && c < 0x7F) return i;
  }
  return std::clamp<std::int64_t>(from + step * kGraphemeReach, 0, Size(line));
}

// The grapheme boundary after (`forward`) or before `column`, looked for in a window of the
// line that begins and ends at places where a boundary always lies.
std::int64_t GraphemeBoundary(std::u16string_view line, std::int64_t column, bool forward) {
  const std::int64_t begin = SafeCut(line, column - kGraphemeReach, -1);
  const std::int64_t end = SafeCut(line, column + kGraphemeReach, 1);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                             reinterpret_cast<const QChar*>(line.data() + begin), end - begin);
  finder.setPosition(column - begin);
  const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
  if (found < 0) return forward ? end : begin;
  return begin + found;
}

bool IsLastLine(const TextDocument& doc, std::int64_t line) { return line + 1 >= doc.LineCount(); }

}  // namespace

TextPosition NextCharacter(const TextDocument& doc, TextPosition at) {
  if (at.column >= doc.LineLength(at.line))
    return IsLastLine(doc, at.line) ? at : TextPosition{at.line + 1, 0};
  return {at.line, WithLine(doc, at.line, [&](std::u16string_view line) {
            return GraphemeBoundary(line, at.column, true);
          })};
}

TextPosition PreviousCharacter(const TextDocument& doc, TextPosition at) {
  if (at.column == 0)
    return at.line == 0 ? at : TextPosition{at.line - 1, doc.LineLength(at.line - 1)};
  return {at.line, WithLine(doc, at.line, [&](std::u16string_view line) {
            return GraphemeBoundary(line, at.column, false);
          })};
}

TextPosition PreviousCodePoint(const TextDocument& doc, TextPosition at) {
  if (at.column == 0)
    return at.line == 0 ? at : TextPosition{at.line - 1, doc.LineLength(at.line - 1)};
  const std::int64_t c = at.column;
  const bool pair = WithLine(doc, at.line, [&](std::u16string_view line) {
    return c >= 2 && QChar::isLowSurrogate(At(line, c - 1)) &&
           QChar::isHighSurrogate(At(line, c - 2));
  });
  return {at.line, c - (pair ? 2 : 1)};
}

TextPosition NextWordStart(const TextDocument& doc, TextPosition at) {
  if (at.column >= doc.LineLength(at.line))
    return IsLastLine(doc, at.line) ? at : TextPosition{at.line + 1, 0};
  return {at.line, WithLine(doc, at.line, [&](std::u16string_view line) {
            const std::int64_t n = Size(line);
            std::int64_t i = at.column;
            const Run run = RunOf(At(line, i));
            if (run != Run::kSpace)
              while (i < n && RunOf(At(line, i)) == run) ++i;
            while (i < n && RunOf(At(line, i)) == Run::kSpace) ++i;
            return i;
          })};
}

TextPosition PreviousWordStart(const TextDocument& doc, TextPosition at) {
  if (at.column == 0)
    return at.line == 0 ? at : TextPosition{at.line - 1, doc.LineLength(at.line - 1)};
  return {at.line, WithLine(doc, at.line, [&](std::u16string_view line) {
            std::int64_t i = std::min(at.column, Size(line));
            while (i > 0 && RunOf(At(line, i - 1)) == Run::kSpace) --i;
            if (i > 0) {
              const Run run = RunOf(At(line, i - 1));
              while (i > 0 && RunOf(At(line, i - 1)) == run) --i;
            }
            return i;
          })};
}

TextRange WordAt(const TextDocument& doc, TextPosition at) {
  return WithLine(doc, at.line, [&](std::u16string_view line) {
    const std::int64_t n = Size(line);
    if (n == 0) return TextRange{at, at};
    // Past the line's end the run before the caret is meant.
    const std::int64_t probe = std::min(at.column, n - 1);
    const Run run = RunOf(At(line, probe));
    std::int64_t begin = probe;
    std::int64_t end = probe + 1;
    while (begin > 0 && RunOf(At(line, begin - 1)) == run) --begin;
    while (end < n && RunOf(At(line, end)) == run) ++end;
    return TextRange{{at.line, begin}, {at.line, end}};
  });
}

TextRange LineWithBreak(const TextDocument& doc, std::int64_t line) {
  if (IsLastLine(doc, line)) return {{line, 0}, {line, doc.LineLength(line)}};
  return {{line, 0}, {line + 1, 0}};
}

}  // namespace tirview::ui
