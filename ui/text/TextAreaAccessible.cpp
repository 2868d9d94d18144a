/*
 * Answers a screen reader's questions about a text area and tells it when the caret, selection or
 * text changes. A reader's int offset is turned into a line and column by the document, looked up
 * or edited through the area, and the result is turned back into offsets capped to int. The
 * adapter keeps no state of its own, so each answer reflects the document as it stands at the
 * call. Questions by character, word or line all meet in one helper that finds the enclosing
 * stretch. The factory must be installed before Qt can make the adapter; announcements run after
 * the change and need the caret as it was before.
 */
#include "text/TextAreaAccessible.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>

#include "text/TextArea.h"

namespace tirview::ui {
namespace {

// Assistive technology counts in int offsets; a text longer than that is told as far as they
// reach.
int ToOffset(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX)); }

// The returned string owns its characters, as this QString constructor copies them; the local
// buffer ends with the function. The cast relies on QChar and char16_t having the same 16-bit
// layout.
QString LineText(const TextDocument& doc, std::int64_t line) {
  const std::u16string text = doc.Line(line);
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// A stretch of the text by its offsets.
struct Span {
  // Half open: `end` is the first offset after the stretch, so equal ends mean an empty one. Kept
  // in 64 bits and narrowed only when handed out.
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

// The text area as an editable text: offsets count UTF-16 units from the start, each line
// break one, as the document counts them. Everything is asked of the document by line, so a
// reader's questions cost the same in a file of millions of lines as in one of ten.
class TextAreaAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
 public:
  explicit TextAreaAccessible(TextArea* area)
      : QAccessibleWidget(area, QAccessible::EditableText) {}

  // The casts matter: with several base classes each interface sits at its own address within the
  // object, and a void pointer can no longer be adjusted by the caller.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString();  // the text interface carries it
    return QAccessibleWidget::text(t);
  }

  // --- Selection and caret ---------------------------------------------------------------

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // Zeroes are already stored, so a wrong index or no selection reads as an empty range at the
    // start.
    if (index != 0 || !Area()->HasSelection()) return;
    const TextRange range = Area()->CaretState().Selection();
    *start = ToOffset(Doc().OffsetOf(range.begin));
    *end = ToOffset(Doc().OffsetOf(range.end));
  }

  int selectionCount() const override { return Area()->HasSelection() ? 1 : 0; }

  // The area holds a single selection, so adding one replaces what was selected.
  void addSelection(int start, int end) override { setSelection(0, start, end); }

  void removeSelection(int index) override {
    if (index != 0) return;
    // Collapses onto the caret, which stays where it is, rather than onto the start of the
    // selection.
    const TextPosition at = Area()->CaretState().position;
    Area()->Select(at, at);
  }

  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    // The order is kept, not swapped as in text() and replaceText(): the first end is the anchor
    // and the second the caret's, the way ExtendDrag also calls Select.
    Area()->Select(Doc().PositionOf(start), Doc().PositionOf(end));
  }

  int cursorPosition() const override {
    return ToOffset(Doc().OffsetOf(Area()->CaretState().position));
  }

  void setCursorPosition(int position) override {
    const TextPosition at = Doc().PositionOf(position);
    Area()->Select(at, at);
  }

  // --- Text ------------------------------------------------------------------------------

  QString text(int start, int end) const override {
    if (end < start) std::swap(start, end);
    return TextOfSpan({start, end});
  }

  int characterCount() const override { return ToOffset(Doc().CharacterCount()); }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    return Told(SpanAt(Clamped(offset), type), start, end);
  }

  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    const Span at = SpanAt(Clamped(offset), type);
    // Nothing precedes the first stretch, so the answer is empty at offset 0; stepping back would
    // ask for offset -1.
    if (at.begin == 0) return Told({0, 0}, start, end);
    // The offset just before this stretch lies in the previous one. In "ab\ncd", by line, offset 4
    // is in {3, 5}; offset 2 then gives {0, 3}, "ab" with its break.
    return Told(SpanAt(at.begin - 1, type), start, end);
  }

  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    const Span at = SpanAt(Clamped(offset), type);
    const std::int64_t count = Doc().CharacterCount();
    if (at.end >= count) return Told({count, count}, start, end);
    // As stretches are half open, this one's end is the next one's first offset: in "ab\ncd", by
    // line, offset 1 gives {0, 3}, and asking at 3 gives "cd".
    return Told(SpanAt(at.end, type), start, end);
  }

  // --- Geometry ----------------------------------------------------------------------------

  QRect characterRect(int offset) const override {
    // The area measures in viewport coordinates while accessibility clients expect screen
    // coordinates; offsetAtPoint converts the other way.
    const QRect local = Area()->CharacterRect(Doc().PositionOf(offset));
    return QRect(Area()->viewport()->mapToGlobal(local.topLeft()), local.size());
  }

  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Area()->viewport()->mapFromGlobal(point);
    // PositionAt settles for the nearest caret place, so a point outside the viewport has to be
    // turned away first.
    if (!Area()->viewport()->rect().contains(local)) return -1;
    return ToOffset(Doc().OffsetOf(Area()->PositionAt(local)));
  }

  void scrollToSubstring(int start, int) override {
    const TextPosition at = Doc().PositionOf(start);
    const std::int64_t first = Area()->FirstVisibleLine();
    const std::int64_t shown = Area()->viewport()->height() / std::max(1, Area()->CaretRect().height());
    // A line already in sight leaves the view still, so a reader stepping through visible text
    // causes no jumps.
    if (at.line < first || at.line >= first + shown) Area()->ShowLineInMiddle(at.line);
  }

  QString attributes(int offset, int* start, int* end) const override {
    // One look for the whole text: no attribute runs.
    *start = 0;
    *end = characterCount();
    (void)offset;
    return QString();
  }

  // --- Editing -----------------------------------------------------------------------------

  void deleteText(int start, int end) override { replaceText(start, end, QString()); }

  // An empty range at the offset removes nothing; deleting is the opposite case, with empty text.
  // Both thus take the single editing path below.
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

  void replaceText(int start, int end, const QString& text) override {
    if (end < start) std::swap(start, end);
    // Both offsets are resolved against the text before the edit, which would shift whatever
    // follows it.
    Area()->Replace({Doc().PositionOf(start), Doc().PositionOf(end)}, text);
  }

 private:
  // The cast holds because the constructor accepts nothing but a TextArea.
  TextArea* Area() const { return static_cast<TextArea*>(widget()); }
  const TextDocument& Doc() const { return Area()->Document(); }

  std::int64_t Clamped(int offset) const {
    // The count itself is allowed, being the caret's place after the last character.
    return std::clamp<std::int64_t>(offset, 0, Doc().CharacterCount());
  }

  QString TextOfSpan(Span span) const {
    QString out;
    Doc().ForEachChunk({Doc().PositionOf(span.begin), Doc().PositionOf(span.end)},
                       [&out](std::u16string_view chunk) {
                         out.append(QStringView(chunk.data(), static_cast<qsizetype>(chunk.size())));
                       });
    return out;
  }

  // Fills in the bounds and returns the text from the same span, so the two agree. Both pointers
  // must be valid.
  QString Told(Span span, int* start, int* end) const {
    *start = ToOffset(span.begin);
    *end = ToOffset(span.end);
    return TextOfSpan(span);
  }

  // The stretch of kind `type` that holds `offset`. A line is told with its line break, as
  // a line runs to the next one's start; characters and words are found within the line, the
  // line break being a character of its own.
  Span SpanAt(std::int64_t offset, QAccessible::TextBoundaryType type) const {
    const TextDocument& doc = Doc();
    const std::int64_t count = doc.CharacterCount();
    if (type == QAccessible::NoBoundary) return {0, count};
    const TextPosition at = doc.PositionOf(offset);
    const std::int64_t line_start = doc.OffsetOf({at.line, 0});
    const std::int64_t length = doc.LineLength(at.line);
    // The extra 1 takes in the line break; the last line has none, so the count caps it. In
    // "ab\ncd" the second line is {3, 5}, not {3, 6}.
    const std::int64_t line_end = std::min(count, line_start + length + 1);
    if (type != QAccessible::CharBoundary && type != QAccessible::WordBoundary)
      return {line_start, line_end};  // lines, sentences and paragraphs alike
    // On the break, the break alone is the stretch; at the very end of the text it is empty. In
    // "ab\ncd", offset 2 gives {2, 3} and offset 5 gives {5, 5}.
    if (at.column >= length) return {offset, std::min(count, offset + 1)};
    const QString text = LineText(doc, at.line);
    QTextBoundaryFinder finder(type == QAccessible::CharBoundary
                                   ? QTextBoundaryFinder::Grapheme
                                   : QTextBoundaryFinder::Word,
                               text);
    finder.setPosition(static_cast<qsizetype>(at.column));
    // toPreviousBoundary would step back a whole unit from a position already on a boundary, hence
    // the check. For the word at column 5 of "foo bar" this finds 4.
    const qsizetype begin = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
    // The search back may have moved the finder, so it starts again from the asked column; in "foo
    // bar" the end is then 7, and with the line starting at offset 10 the result is {14, 17}.
    finder.setPosition(static_cast<qsizetype>(at.column));
    qsizetype end = finder.toNextBoundary();
    if (end < 0) end = text.size();
    return {line_start + std::max<qsizetype>(begin, 0), line_start + end};
  }
};

QAccessibleInterface* MakeTextAreaAccessible(const QString&, QObject* object) {
  if (auto* area = qobject_cast<TextArea*>(object)) return new TextAreaAccessible(area);
  // Null tells Qt that this factory does not serve the object, leaving it to other factories.
  return nullptr;
}

}  // namespace

bool AccessibilityListens() { return QAccessible::isActive(); }

void InstallTextAreaAccessibility() {
  // A function-local static is initialised once, so later calls install nothing more; the comma
  // expression supplies a value, as installFactory returns none.
  static const bool installed = (QAccessible::installFactory(MakeTextAreaAccessible), true);
  (void)installed;
}

// The caret's move and the selection's change are told every time; an edit as what it took
// away and put in; any other change of the text (a load, an undo) as the caret's line anew.
void AnnounceTextAreaChange(TextArea* area, const Caret& before, bool text_changed,
                            const std::optional<TextEditNote>& edit) {
  // Leaves before any line is copied or offset computed, so changes cost little when nobody
  // listens.
  if (!AccessibilityListens()) return;
  const TextDocument& doc = area->Document();
  const Caret& now = area->CaretState();
  if (edit) {
    // Removal goes first and both events use the same offset: replacing "cat" by "dog" at 10 is
    // told as "cat" gone from 10, then "dog" put in at 10.
    if (!edit->removed.isEmpty()) {
      QAccessibleTextRemoveEvent removed(area, ToOffset(edit->offset), edit->removed);
      QAccessible::updateAccessibility(&removed);
    }
    if (!edit->inserted.isEmpty()) {
      QAccessibleTextInsertEvent inserted(area, ToOffset(edit->offset), edit->inserted);
      QAccessible::updateAccessibility(&inserted);
    }
  } else if (text_changed) {
    const std::int64_t line_start = doc.OffsetOf({now.position.line, 0});
    QAccessibleTextUpdateEvent update(area, ToOffset(line_start), QString(),
                                      LineText(doc, now.position.line));
    QAccessible::updateAccessibility(&update);
  }
  // A bare caret move also changes the empty selection's place; requiring a real selection before
  // or after keeps that out, yet still tells of one being collapsed.
  if (now.Selection() != before.Selection() && (now.HasSelection() || before.HasSelection())) {
    const TextRange range = now.Selection();
    QAccessibleTextSelectionEvent selection(area, ToOffset(doc.OffsetOf(range.begin)),
                                            ToOffset(doc.OffsetOf(range.end)));
    // The event would otherwise take the range's end as the caret, which is wrong for a selection
    // made backwards.
    selection.setCursorPosition(ToOffset(doc.OffsetOf(now.position)));
    QAccessible::updateAccessibility(&selection);
  }
  // A text change can shift the caret's offset while its line and column stay equal, so comparing
  // positions alone would not do.
  if (now.position != before.position || text_changed) {
    QAccessibleTextCursorEvent moved(area, ToOffset(doc.OffsetOf(now.position)));
    QAccessible::updateAccessibility(&moved);
  }
}

}  // namespace tirview::ui
