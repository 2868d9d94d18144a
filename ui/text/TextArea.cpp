#include "text/TextArea.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "shared/WindowLook.h"
#include "text/StillScrollBar.h"
#include "text/TextAreaAccessible.h"
#include "text/TextZoom.h"

namespace tirview::ui {
namespace {

constexpr int kCaretWidth = 1;

int ToInt(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX)); }

QStringView View(const std::u16string& s) {
  return QStringView(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TextArea::TextArea(QWidget* parent)
    : QAbstractScrollArea(parent),
      layout_(MemoFont()),
      font_pixels_(kNormalTextPixels),
      primary_(MakeSystemPrimarySelection()) {
  setFont(MemoFont());
  // Over millions of lines a page moves the handle by far less than a pixel: the bar is
  // painted again only when its look changes.
  setVerticalScrollBar(new StillScrollBar(Qt::Vertical, this));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  UpdateScrollRanges();
  Document().Subscribe(this);
  InstallTextAreaAccessibility();
  editor_.NoteEdits(AccessibilityListens());
}

TextArea::~TextArea() { Document().Unsubscribe(this); }

// Qt moves the focus on from a widget it hides by asking it to, and the text area never does
// (Tab types a tab): hidden with the focus, it would go on taking keys no one sees the effect
// of, so Ctrl+End or typing during a load would move its caret and view or edit its text.
void TextArea::setVisible(bool visible) {
  if (visible) CatchUpIfBehind();
  else if (window()->focusWidget() == this) clearFocus();
  QAbstractScrollArea::setVisible(visible);
}

// A load empties the document once and then adds a line for each record, up to millions in
// a moment, while the text area is hidden: the view follows the emptying at once, but the
// added lines only once, when it is shown again or when the event loop next runs. Lines added
// while it is shown (a followed file's) are followed at once, the caret moving with the text.
// Edits made here are followed by Finish, which comes first.
void TextArea::DocumentChanged(const DocumentChange& change) {
  if (change.kind == ChangeKind::kReset) return ResetView();
  if (change.kind == ChangeKind::kAppended && !isHidden())
    return LinesInserted(change.first_line, change.lines_added);
  if (behind_) return;
  behind_ = true;
  if (!isHidden())
    QMetaObject::invokeMethod(this, &TextArea::CatchUpIfBehind, Qt::QueuedConnection);
}

void TextArea::ResetView() {
  editor_.MoveCaret({0, 0}, false);
  preedit_.clear();
  desired_x_ = -1;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  CatchUp();
  emit selectionChanged();
}

void TextArea::CatchUpIfBehind() {
  if (behind_) CatchUp();
}

void TextArea::CatchUp() {
  behind_ = false;
  const Caret before = editor_.CaretState();
  editor_.ClampCaret();
  UpdateScrollRanges();
  viewport()->update();
  emit textChanged();
  AnnounceTextAreaChange(this, before, true, std::nullopt);
}

void TextArea::LinesInserted(std::int64_t line, std::int64_t count) {
  QScrollBar* bar = verticalScrollBar();
  const bool at_end = IsViewAtEnd();
  const int top = bar->value();
  const auto moved = [line, count](TextPosition p) {
    if (p.line >= line) p.line += count;
    return p;
  };
  const Caret caret = editor_.CaretState();
  editor_.Select(moved(caret.anchor), moved(caret.position));
  CatchUp();
  if (at_end) {
    bar->setValue(bar->maximum());
  } else if (line <= top) {
    bar->setValue(ToInt(top + count));
  }
}

bool TextArea::IsViewAtEnd() const {
  return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void TextArea::Select(TextPosition anchor, TextPosition position) {
  const Before before = Snapshot();
  editor_.Select(anchor, position);
  Finish(before);
}

void TextArea::SetFontPixels(int pixels) {
  pixels = NearestZoomStep(pixels);
  if (pixels == font_pixels_) return;
  font_pixels_ = pixels;
  // The line the caret is on stays in sight however much the lines grow or shrink.
  setFont(MemoFont(pixels));
  EnsureCaretVisible();
  emit zoomed(pixels);
}

void TextArea::ZoomIn() { SetFontPixels(ZoomedIn(font_pixels_)); }

void TextArea::ZoomOut() { SetFontPixels(ZoomedOut(font_pixels_)); }

void TextArea::ZoomReset() { SetFontPixels(kNormalTextPixels); }

void TextArea::ShowLineInMiddle(std::int64_t line) {
  QScrollBar* v = verticalScrollBar();
  v->setValue(ToInt(std::clamp<std::int64_t>(line - VisibleLines() / 2, 0, v->maximum())));
}

std::int64_t TextArea::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void TextArea::Cut() {
  const Before before = Snapshot();
  editor_.Cut();
  Finish(before);
}

void TextArea::Copy() { editor_.Copy(); }

void TextArea::Paste() {
  const Before before = Snapshot();
  editor_.Paste();
  Finish(before);
}

void TextArea::SelectAll() {
  const Before before = Snapshot();
  editor_.SelectAll();
  Finish(before, Follow::kNothing);
}

void TextArea::Undo() {
  const Before before = Snapshot();
  editor_.Undo();
  Finish(before);
}

void TextArea::DeleteSelection() {
  const Before before = Snapshot();
  editor_.DeleteSelection();
  Finish(before);
}

void TextArea::Replace(TextRange range, QStringView text) {
  const Before before = Snapshot();
  editor_.Select(range.begin, range.end);
  editor_.Insert(WithPlainLineBreaks(text.toString()));
  Finish(before);
}

// Every change ends here: the view follows the text and the caret, and the window hears of
// what changed.
void TextArea::Finish(const Before& before, Follow follow) {
  if (behind_) editor_.ClampCaret();
  const Caret& now = editor_.CaretState();
  const bool text_changed =
      std::exchange(behind_, false) || Document().Revision() != before.revision;
  if (follow != Follow::kCaretKeepingAim) desired_x_ = -1;
  if (text_changed) UpdateScrollRanges();
  if (follow != Follow::kNothing && (text_changed || now != before.caret)) EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
  if (text_changed) emit textChanged();
  if (now.Selection() != before.caret.Selection() &&
      (now.HasSelection() || before.caret.HasSelection())) {
    if (now.HasSelection()) OfferSelection();
    emit selectionChanged();
  }
  AnnounceTextAreaChange(this, before.caret, text_changed, editor_.TakeEditNote());
  // A screen reader that has just started listening hears of the edits from the next one on.
  editor_.NoteEdits(AccessibilityListens());
}

// --- Geometry -------------------------------------------------------------------------------

int TextArea::VisibleLines() const {
  return std::max(1, (viewport()->height() - kMargin) / layout_.LineHeight());
}

void TextArea::WithLine(std::int64_t line, const std::function<void(QStringView)>& use) const {
  Document().ForEachLine(line, line + 1, [&use](std::int64_t, std::u16string_view text) {
    use(QStringView(text.data(), static_cast<qsizetype>(text.size())));
  });
}

double TextArea::LineX(std::int64_t line, std::int64_t column) const {
  double x = 0;
  WithLine(line, [&](QStringView text) {
    x = layout_.XOf(text, static_cast<qsizetype>(column), KeyOf(line));
  });
  return kMargin + x;
}

TextPosition TextArea::PositionAt(QPoint p) const {
  const TextDocument& doc = Document();
  const int row = static_cast<int>(std::floor(double(p.y() - kMargin) / layout_.LineHeight()));
  const std::int64_t line =
      std::clamp<std::int64_t>(FirstVisibleLine() + row, 0, doc.LineCount() - 1);
  const double x = p.x() - kMargin + horizontalScrollBar()->value();
  qsizetype column = 0;
  WithLine(line, [&](QStringView text) { column = layout_.ColumnAt(text, x, KeyOf(line)); });
  return {line, column};
}

QRect TextArea::CharacterRect(TextPosition at) const {
  at = Document().Clamp(at);
  const int row = static_cast<int>(
      std::clamp<std::int64_t>(at.line - FirstVisibleLine(), -1, VisibleLines() + 1));
  const double scroll = horizontalScrollBar()->value();
  const double left = LineX(at.line, at.column) - scroll;
  const double right = at.column < Document().LineLength(at.line)
                           ? LineX(at.line, at.column + 1) - scroll
                           : left + layout_.Advance();
  return QRect(static_cast<int>(std::floor(left)), kMargin + row * layout_.LineHeight(),
               std::max(1, static_cast<int>(std::ceil(right - left))), layout_.LineHeight());
}

QRect TextArea::CaretRect() const {
  const TextPosition at = editor_.CaretState().position;
  // A caret out of sight lies just above or below the view.
  const int row = static_cast<int>(
      std::clamp<std::int64_t>(at.line - FirstVisibleLine(), -1, VisibleLines() + 1));
  const double x = LineX(at.line, at.column) - horizontalScrollBar()->value();
  return QRect(static_cast<int>(std::floor(x)), kMargin + row * layout_.LineHeight(), kCaretWidth,
               layout_.LineHeight());
}

void TextArea::UpdateScrollRanges() {
  const TextDocument& doc = Document();
  // The longest line is asked of the document once per change of the text, not per paint.
  if (longest_revision_ != doc.Revision()) {
    longest_line_ = doc.LongestLineLength();
    longest_revision_ = doc.Revision();
  }
  const int visible = VisibleLines();
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, ToInt(doc.LineCount() - visible));
  v->setPageStep(visible);
  v->setSingleStep(1);
  const double width = 2 * kMargin + kCaretWidth + double(longest_line_) * layout_.Advance();
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, static_cast<int>(std::min(std::ceil(width), double(INT_MAX))) -
                                 viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(std::max(1, static_cast<int>(2 * layout_.Advance())));
}

void TextArea::EnsureCaretVisible() {
  const TextPosition at = editor_.CaretState().position;
  QScrollBar* v = verticalScrollBar();
  const int visible = VisibleLines();
  if (at.line < v->value())
    v->setValue(ToInt(at.line));
  else if (at.line >= v->value() + visible)
    v->setValue(ToInt(at.line - visible + 1));
  QScrollBar* h = horizontalScrollBar();
  const int x = static_cast<int>(std::ceil(LineX(at.line, at.column)));
  const int width = viewport()->width();
  int target = h->value();
  if (x - kMargin < target)
    target = std::max(0, x - kMargin);
  else if (x + kCaretWidth + kMargin > target + width)
    target = x + kCaretWidth + kMargin - width;
  // A line the longest-line figure understates (wide characters) may need more room.
  if (target > h->maximum()) h->setMaximum(target);
  h->setValue(target);
}

// --- Events ---------------------------------------------------------------------------------

// A view scrolled to the end stays there as the area grows or shrinks (a bar opening under
// it, say), as a followed file's lines keep coming in at the bottom.
void TextArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const bool keep_end = IsViewAtEnd() && verticalScrollBar()->maximum() > 0;
  UpdateScrollRanges();
  if (keep_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TextArea::scrollContentsBy(int, int) {
  // Lines are laid out at paint time, so there are no pixels worth moving.
  viewport()->update();
}

void TextArea::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    layout_ = LineLayout(font());
    UpdateScrollRanges();
    viewport()->update();
  }
}

// The lines in sight come from one walk over the document: a screenful of record lines is
// decoded a block at a time, not looked up and decoded line by line.
void TextArea::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const TextDocument& doc = Document();
  const Caret& caret = editor_.CaretState();
  const TextRange selection = caret.Selection();
  QPalette palette = this->palette();
  palette.setCurrentColorGroup(hasFocus() ? QPalette::Active : QPalette::Inactive);
  const double left = kMargin - horizontalScrollBar()->value();
  const int line_height = layout_.LineHeight();
  const QRect area = event->rect();
  const std::int64_t first = FirstVisibleLine();
  // The rows the area touches: from the one holding its top to the one holding its bottom.
  const std::int64_t first_row = std::max(0, (area.top() - kMargin) / line_height);
  const std::int64_t last_row = std::max<std::int64_t>(0, (area.bottom() - kMargin) / line_height);
  std::u16string composed;
  doc.ForEachLine(first + first_row, first + last_row + 1, [&](std::int64_t line,
                                                                std::u16string_view view) {
    const int top = kMargin + ToInt(line - first) * line_height;
    QStringView text(view.data(), static_cast<qsizetype>(view.size()));
    LineKey key = KeyOf(line);
    LineMarks marks;
    std::int64_t caret_column = caret.position.column;
    if (line >= selection.begin.line && line <= selection.end.line && !selection.IsEmpty()) {
      marks.selection_begin = line == selection.begin.line ? selection.begin.column : 0;
      marks.selection_end = line == selection.end.line ? selection.end.column : text.size();
      marks.break_selected = line < selection.end.line;
    }
    if (line == caret.position.line && !preedit_.isEmpty()) {
      // Text being composed shows in place, underlined, and is not part of the text yet.
      composed.assign(view);
      composed.insert(static_cast<std::size_t>(caret.position.column),
                      reinterpret_cast<const char16_t*>(preedit_.utf16()),
                      static_cast<std::size_t>(preedit_.size()));
      text = View(composed);
      marks = LineMarks{};
      marks.preedit_begin = caret.position.column;
      marks.preedit_end = caret.position.column + preedit_.size();
      caret_column += preedit_cursor_;
      key = {};
    }
    layout_.Draw(painter, left, top, text, marks, palette, area.left(), area.right() + 1, key);
    if (line == caret.position.line && caret_on_ && hasFocus()) {
      const double x = left + layout_.XOf(text, static_cast<qsizetype>(caret_column), key);
      painter.fillRect(QRectF(std::floor(x), top, kCaretWidth, line_height),
                       palette.brush(QPalette::Text));
    }
    if (drop_at_ && line == drop_at_->line) {
      const double x = left + layout_.XOf(text, static_cast<qsizetype>(drop_at_->column), key);
      painter.fillRect(QRectF(std::floor(x), top, kCaretWidth, line_height),
                       palette.brush(QPalette::Text));
    }
  });
}

}  // namespace tirview::ui
