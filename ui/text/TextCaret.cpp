#include "text/TextCaret.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <string>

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

std::int64_t Size(const std::u16string& s) { return static_cast<std::int64_t>(s.size()); }

char16_t At(const std::u16string& s, std::int64_t i) { return s[static_cast<std::size_t>(i)]; }

QTextBoundaryFinder GraphemeFinder(const std::u16string& line, std::int64_t column) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                             reinterpret_cast<const QChar*>(line.data()), Size(line));
  finder.setPosition(column);
  return finder;
}

bool IsLastLine(const TextDocument& doc, std::int64_t line) { return line + 1 >= doc.LineCount(); }

}  // namespace

TextPosition NextCharacter(const TextDocument& doc, TextPosition at) {
  const std::u16string line = doc.Line(at.line);
  if (at.column >= Size(line)) return IsLastLine(doc, at.line) ? at : TextPosition{at.line + 1, 0};
  QTextBoundaryFinder finder = GraphemeFinder(line, at.column);
  const qsizetype next = finder.toNextBoundary();
  return {at.line, next < 0 ? Size(line) : next};
}

TextPosition PreviousCharacter(const TextDocument& doc, TextPosition at) {
  if (at.column == 0)
    return at.line == 0 ? at : TextPosition{at.line - 1, doc.LineLength(at.line - 1)};
  const std::u16string line = doc.Line(at.line);
  QTextBoundaryFinder finder = GraphemeFinder(line, at.column);
  const qsizetype previous = finder.toPreviousBoundary();
  return {at.line, previous < 0 ? 0 : previous};
}

TextPosition PreviousCodePoint(const TextDocument& doc, TextPosition at) {
  if (at.column == 0)
    return at.line == 0 ? at : TextPosition{at.line - 1, doc.LineLength(at.line - 1)};
  const std::u16string line = doc.Line(at.line);
  const std::int64_t c = at.column;
  const bool pair =
      c >= 2 && QChar::isLowSurrogate(At(line, c - 1)) && QChar::isHighSurrogate(At(line, c - 2));
  return {at.line, c - (pair ? 2 : 1)};
}

TextPosition NextWordStart(const TextDocument& doc, TextPosition at) {
  const std::u16string line = doc.Line(at.line);
  const std::int64_t n = Size(line);
  if (at.column >= n) return IsLastLine(doc, at.line) ? at : TextPosition{at.line + 1, 0};
  std::int64_t i = at.column;
  const Run run = RunOf(At(line, i));
  if (run != Run::kSpace)
    while (i < n && RunOf(At(line, i)) == run) ++i;
  while (i < n && RunOf(At(line, i)) == Run::kSpace) ++i;
  return {at.line, i};
}

TextPosition PreviousWordStart(const TextDocument& doc, TextPosition at) {
  if (at.column == 0)
    return at.line == 0 ? at : TextPosition{at.line - 1, doc.LineLength(at.line - 1)};
  const std::u16string line = doc.Line(at.line);
  std::int64_t i = std::min(at.column, Size(line));
  while (i > 0 && RunOf(At(line, i - 1)) == Run::kSpace) --i;
  if (i > 0) {
    const Run run = RunOf(At(line, i - 1));
    while (i > 0 && RunOf(At(line, i - 1)) == run) --i;
  }
  return {at.line, i};
}

TextRange WordAt(const TextDocument& doc, TextPosition at) {
  const std::u16string line = doc.Line(at.line);
  const std::int64_t n = Size(line);
  if (n == 0) return {at, at};
  // Past the line's end the run before the caret is meant.
  const std::int64_t probe = std::min(at.column, n - 1);
  const Run run = RunOf(At(line, probe));
  std::int64_t begin = probe;
  std::int64_t end = probe + 1;
  while (begin > 0 && RunOf(At(line, begin - 1)) == run) --begin;
  while (end < n && RunOf(At(line, end)) == run) ++end;
  return {{at.line, begin}, {at.line, end}};
}

TextRange LineWithBreak(const TextDocument& doc, std::int64_t line) {
  if (IsLastLine(doc, line)) return {{line, 0}, {line, doc.LineLength(line)}};
  return {{line, 0}, {line + 1, 0}};
}

}  // namespace tirview::ui
