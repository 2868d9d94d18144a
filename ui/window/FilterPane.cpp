/*
 * Paints the document lines a filter kept as rows beside a margin of their numbers, and turns keys
 * and mouse into a selected run of rows. The pane holds row indexes only: a row leads through the
 * filtered list to a line number, and the text is read from the document when it is painted or
 * copied. Each change of the list arrives through the observer callback, which fixes the picked
 * rows, then the scroll ranges, then signals its own listeners. The vertical scroll bar counts
 * rows and the horizontal one pixels, and hit testing, picking and painting all rely on that.
 */
#include "window/FilterPane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "shared/WindowLook.h"

namespace tirview::ui {
namespace {

// Scroll bars take int, so larger counts are capped; a negative one becomes 0, as when 3 rows in a
// view of 10 give -7 and nothing is left to scroll.
int ToInt(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX)); }

// The view copies nothing, so the string has to outlive it; callers keep the line in a named local
// for that.
QStringView View(const std::u16string& s) {
  return QStringView(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

FilterPane::FilterPane(TextDocument& document, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document), filtered_(document), layout_(MemoFont()) {
  setObjectName("FilterPane");
  setAccessibleName(QStringLiteral("Строки фильтра"));
  setFont(MemoFont());
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  menu_ = new QMenu(this);
  menu_->setObjectName("FilterMenu");
  UpdateScrollRanges();
  filtered_.Subscribe(this);
}

// Members are destroyed after this body, so the list still exists here and can let go of the pane.
FilterPane::~FilterPane() { filtered_.Unsubscribe(this); }

void FilterPane::FilteredLinesChanged(const FilteredChange& change) {
  if (change.kind == FilteredChange::Kind::kReplaced) {
    current_ = anchor_ = 0;
    // False when the list was empty before. Without this test, 3 rows joining an empty list at row
    // 0 would move the pick from 0 to 3, past the last row.
    verticalScrollBar()->setValue(0);
  } else if (RowCount() > change.rows_added) {
    // The picked rows stay on their lines.
    const auto moved = [&](std::int64_t r) {
      // With 2 rows added at row 5, a pick on row 6 moves to 8 and one on row 4 stays.
      return r >= change.first_row ? r + change.rows_added : r;
    };
    current_ = moved(current_);
    anchor_ = moved(anchor_);
  }
  UpdateScrollRanges();
  viewport()->update();
  emit linesChanged();
}

// The picked row may lie on either side of the anchor: anchor 7 and current 4 give [4, 8). An
// empty list gives the empty run [0, 0).
std::pair<std::int64_t, std::int64_t> FilterPane::SelectedRows() const {
  if (Lines().empty()) return {0, 0};
  return {std::min(current_, anchor_), std::max(current_, anchor_) + 1};
}

QString FilterPane::SelectedText() const {
  const auto [first, last] = SelectedRows();
  QString text;
  for (std::int64_t row = first; row < last; ++row) {
    const std::int64_t line = Lines()[static_cast<std::size_t>(row)];
    // The list can be out of date after an edit, so copying ends at the first number the document
    // no longer has.
    if (line >= document_.LineCount()) break;
    if (row > first) text += QStringLiteral("\r\n");
    const std::u16string line_text = document_.Line(line);
    text += View(line_text);
  }
  return text;
}

void FilterPane::SelectAll() {
  if (Lines().empty()) return;
  anchor_ = 0;
  current_ = RowCount() - 1;
  viewport()->update();
}

void FilterPane::Copy() const {
  if (!Lines().empty()) QGuiApplication::clipboard()->setText(SelectedText());
}

void FilterPane::SetFontPixels(int pixels) {
  setFont(MemoFont(pixels));
  // Replaced before the ranges are computed, since they depend on its line height and advance.
  layout_ = LineLayout(MemoFont(pixels));
  UpdateScrollRanges();
  viewport()->update();
}

// --- Geometry -------------------------------------------------------------------------------

int FilterPane::VisibleRows() const {
  // Counts whole rows only, and at least 1, so paging moves even in a tiny pane. At a line height
  // of 20, a viewport 110 high gives 106 / 20 = 5.
  return std::max(1, (viewport()->height() - kMargin) / layout_.LineHeight());
}

// Wide enough for the largest number the document has, so the margin does not jump as rows
// come and go.
int FilterPane::NumberWidth() const {
  const int digits = static_cast<int>(QString::number(document_.LineCount()).size());
  return static_cast<int>(layout_.Advance() * (digits + 2));
}

// Scrolled to row 10 with a line height of 20, y = 50 gives 10 + 46 / 20 = 12. Points outside the
// rows go to the first or last one; an empty list gives 0, which is no valid row, so callers check
// for that first.
std::int64_t FilterPane::RowAt(int y) const {
  const std::int64_t row = verticalScrollBar()->value() + (y - kMargin) / layout_.LineHeight();
  return std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(RowCount() - 1, 0));
}

void FilterPane::UpdateScrollRanges() {
  QScrollBar* bar = verticalScrollBar();
  // The last position shows a full page: 20 rows with 5 visible scroll from 0 to 15.
  bar->setRange(0, ToInt(RowCount() - VisibleRows()));
  bar->setPageStep(VisibleRows());
  // Measured by the longest line of the whole document, not of the kept ones, which spares a walk
  // over the rows.
  const auto width = static_cast<std::int64_t>(layout_.Advance() *
                                               static_cast<double>(document_.LongestLineLength()));
  QScrollBar* across = horizontalScrollBar();
  across->setRange(0, ToInt(width + NumberWidth() + 2 * kMargin - viewport()->width()));
  across->setPageStep(viewport()->width());
  across->setSingleStep(ToInt(static_cast<std::int64_t>(layout_.Advance())));
}

// Picks `row` and brings it into view.
void FilterPane::Pick(std::int64_t row, bool extend) {
  if (Lines().empty()) return;
  // Clamping here lets the key handler pass rows such as -1 or one past the end.
  current_ = std::clamp<std::int64_t>(row, 0, RowCount() - 1);
  if (!extend) anchor_ = current_;
  QScrollBar* bar = verticalScrollBar();
  if (current_ < bar->value()) bar->setValue(ToInt(current_));
  // Scrolls just far enough to make the row the last whole one: row 12 with 5 visible puts row 8
  // on top.
  if (current_ >= bar->value() + VisibleRows()) bar->setValue(ToInt(current_ - VisibleRows() + 1));
  viewport()->update();
}

// --- Events ---------------------------------------------------------------------------------

void FilterPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  QPalette palette = this->palette();
  palette.setCurrentColorGroup(hasFocus() ? QPalette::Active : QPalette::Inactive);
  const int margin = NumberWidth();
  const int height = layout_.LineHeight();
  const double left = margin + kMargin - horizontalScrollBar()->value();
  const auto [first_selected, last_selected] = SelectedRows();
  const std::int64_t top_row = verticalScrollBar()->value();
  const int right = viewport()->width();
  for (std::int64_t row = top_row; row < RowCount(); ++row) {
    const int top = kMargin + ToInt(row - top_row) * height;
    if (top >= viewport()->height()) break;
    const std::int64_t line = Lines()[static_cast<std::size_t>(row)];
    // Until the filter runs again after a load or an edit, a number may lie past the end.
    if (line >= document_.LineCount()) break;
    const std::u16string text = document_.Line(line);
    LineMarks marks;
    if (row >= first_selected && row < last_selected) {
      marks.selection_end = static_cast<qsizetype>(text.size());
      marks.break_selected = true;
    }
    // Keeps text scrolled sideways out of the number margin.
    painter.setClipRect(margin, 0, right - margin, viewport()->height());
    layout_.Draw(painter, left, top, View(text), marks, palette, margin, right);
    painter.setClipping(false);
  }
  // The margin of line numbers, drawn over any text scrolled under it.
  painter.fillRect(0, 0, margin, viewport()->height(), palette.brush(QPalette::Window));
  painter.setPen(palette.color(QPalette::PlaceholderText));
  for (std::int64_t row = top_row; row < RowCount(); ++row) {
    const int top = kMargin + ToInt(row - top_row) * height;
    if (top >= viewport()->height()) break;
    // One advance narrower than the margin, which leaves a gap between number and text.
    const QRect box(0, top, margin - ToInt(static_cast<std::int64_t>(layout_.Advance())), height);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(Lines()[static_cast<std::size_t>(row)] + 1));
  }
}

void FilterPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void FilterPane::keyPressEvent(QKeyEvent* event) {
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  // Tested before the switch, which looks at the key alone and ignores Ctrl.
  if (event->matches(QKeySequence::SelectAll)) return SelectAll();
  if (event->matches(QKeySequence::Copy)) return Copy();
  switch (event->key()) {
    case Qt::Key_Escape:
      emit closeRequested();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Only Enter reports a line from the keyboard; moving the pick with the arrows does not.
      if (!Lines().empty()) emit lineChosen(Lines()[static_cast<std::size_t>(current_)]);
      return;
    case Qt::Key_Up:
      return Pick(current_ - 1, extend);
    case Qt::Key_Down:
      return Pick(current_ + 1, extend);
    case Qt::Key_PageUp:
      return Pick(current_ - VisibleRows(), extend);
    case Qt::Key_PageDown:
      return Pick(current_ + VisibleRows(), extend);
    case Qt::Key_Home:
      return Pick(0, extend);
    case Qt::Key_End:
      return Pick(RowCount() - 1, extend);
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void FilterPane::mousePressEvent(QMouseEvent* event) {
  if (Lines().empty()) return;
  const std::int64_t row = RowAt(static_cast<int>(event->position().y()));
  if (event->button() == Qt::RightButton) {
    const auto [first, last] = SelectedRows();
    // A right click inside the selection keeps it, so the menu can act on the whole run; outside,
    // it picks the row without reporting it as chosen.
    if (row < first || row >= last) Pick(row, false);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  Pick(row, event->modifiers() & Qt::ShiftModifier);
  emit lineChosen(Lines()[static_cast<std::size_t>(current_)]);
}

void FilterPane::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || Lines().empty()) return;
  // Dragging above the top gives a row before the first visible one, so the pane scrolls along;
  // the anchor stays where the press left it.
  Pick(RowAt(static_cast<int>(event->position().y())), true);
}

// Unlike exec(), popup() returns at once, without a nested event loop.
void FilterPane::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

}  // namespace tirview::ui
