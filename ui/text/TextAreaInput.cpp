// The text area's input: keys, typing, input methods, the mouse, focus and its timers.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "text/TextArea.h"

namespace tirview::ui {
namespace {

// How far either side of the caret an input method sees of its line.
constexpr std::int64_t kSurroundingReach = 512;

// How often a drag past an edge scrolls on while the mouse stands still.
constexpr int kAutoScrollMs = 50;

// Whether `event` types its text, as plain text editors take keys: a printable first character
// (a surrogate pair's first half counts), never a control character. A chord with Ctrl or with
// Alt types nothing, the keypad's keys included, so a command's key, or a reach for the menu
// the Windows way (Alt+F), never changes the text by accident; Ctrl with Alt still types, as
// that is how AltGr arrives on Windows (X11 reports AltGr as a modifier of its own). Formatting
// characters (zero-width joiners, direction marks) type with any modifier: some layouts put
// them on Ctrl+Shift.
bool TypesText(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  if (first.category() == QChar::Other_Format) return true;
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const bool alt = mods & Qt::AltModifier;
  if (ctrl != alt) return false;
  return first.isPrint() || first.isHighSurrogate();
}

// Text dragged from another program is taken as a copy, never moved out of it.
bool TakesDrop(const QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  return data && data->hasText() && (event.possibleActions() & Qt::CopyAction);
}

}  // namespace

bool TextArea::focusNextPrevChild(bool) {
  // Tab types a tab instead of moving the focus on.
  return false;
}

void TextArea::keyPressEvent(QKeyEvent* event) {
  // Tab types a tab, so Ctrl+Tab and Ctrl+Shift+Tab are the keyboard's way on to the bars
  // below, as in plain text editors.
  if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
      (event->modifiers() & Qt::ControlModifier)) {
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    QAbstractScrollArea::focusNextPrevChild(!back);
    event->accept();
    return;
  }
  if (const auto action = TextKeyActionFor(*event)) {
    RunKey(*action);
    event->accept();
    return;
  }
  if (TypesText(*event)) {
    TypeText(event->text());
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TextArea::TypeText(const QString& text) {
  const Before before = Snapshot();
  editor_.Insert(WithPlainLineBreaks(text), EditKind::kTyping);
  Finish(before);
}

void TextArea::RunKey(TextKeyAction action) {
  if (IsCaretMove(action.key)) return MoveCaret(action.key, action.extend);
  const Before before = Snapshot();
  switch (action.key) {
    case TextKey::kSelectAll:
      editor_.SelectAll();
      break;
    case TextKey::kCopy:
      editor_.Copy();
      break;
    case TextKey::kCut:
      editor_.Cut();
      break;
    case TextKey::kPaste:
      editor_.Paste();
      break;
    case TextKey::kUndo:
      editor_.Undo();
      break;
    case TextKey::kRedo:
      editor_.Redo();
      break;
    case TextKey::kDeleteNext:
      editor_.DeleteNext();
      break;
    case TextKey::kDeletePrevious:
      editor_.DeletePrevious();
      break;
    case TextKey::kDeleteWordBack:
      editor_.DeleteWordBack();
      break;
    case TextKey::kDeleteWordForward:
      editor_.DeleteWordForward();
      break;
    case TextKey::kNewLine:
      editor_.Insert(u"\n", EditKind::kTyping);
      break;
    case TextKey::kTab:
      editor_.Insert(u"\t", EditKind::kTyping);
      break;
    default:
      break;
  }
  Finish(before, action.key == TextKey::kSelectAll ? Follow::kNothing : Follow::kCaret);
}

void TextArea::MoveCaret(TextKey key, bool extend) {
  const Before before = Snapshot();
  const TextDocument& doc = Document();
  const Caret& caret = editor_.CaretState();
  const TextPosition at = caret.position;
  TextPosition to = at;
  bool vertical = false;
  switch (key) {
    case TextKey::kNextCharacter:
      // Without Shift a selection collapses to its far end instead of moving past it.
      to = caret.HasSelection() && !extend ? caret.Selection().end : NextCharacter(doc, at);
      break;
    case TextKey::kPreviousCharacter:
      to = caret.HasSelection() && !extend ? caret.Selection().begin : PreviousCharacter(doc, at);
      break;
    case TextKey::kNextWord:
      to = NextWordStart(doc, at);
      break;
    case TextKey::kPreviousWord:
      to = PreviousWordStart(doc, at);
      break;
    case TextKey::kLineStart:
      to = {at.line, 0};
      break;
    case TextKey::kLineEnd:
      to = {at.line, doc.LineLength(at.line)};
      break;
    case TextKey::kDocumentStart:
      to = {0, 0};
      break;
    case TextKey::kDocumentEnd:
      to = doc.End();
      break;
    default:
      to = VerticalTarget(key);
      vertical = true;
      break;
  }
  editor_.MoveCaret(to, extend);
  Finish(before, vertical ? Follow::kCaretKeepingAim : Follow::kCaret);
}

// Up, Down and the page keys keep aiming at the x where the run of them began; the page keys
// scroll the view by as many lines as the caret moves.
TextPosition TextArea::VerticalTarget(TextKey key) {
  const TextPosition at = editor_.CaretState().position;
  if (desired_x_ < 0) desired_x_ = LineX(at.line, at.column);
  const std::int64_t page = VisibleLines();
  std::int64_t step = 0;
  switch (key) {
    case TextKey::kNextLine:
      step = 1;
      break;
    case TextKey::kPreviousLine:
      step = -1;
      break;
    case TextKey::kNextPage:
      step = page;
      break;
    case TextKey::kPreviousPage:
      step = -page;
      break;
    default:
      break;
  }
  const std::int64_t last = Document().LineCount() - 1;
  const std::int64_t line = std::clamp<std::int64_t>(at.line + step, 0, last);
  if (key == TextKey::kNextPage || key == TextKey::kPreviousPage) {
    QScrollBar* v = verticalScrollBar();
    v->setValue(
        static_cast<int>(std::clamp<std::int64_t>(v->value() + (line - at.line), 0, v->maximum())));
  }
  qsizetype column = 0;
  WithLine(line, [&](QStringView text) {
    column = layout_.ColumnAt(text, desired_x_ - kMargin, KeyOf(line));
  });
  return {line, column};
}

// --- Input methods --------------------------------------------------------------------------

void TextArea::inputMethodEvent(QInputMethodEvent* event) {
  const Before before = Snapshot();
  const TextPosition at = editor_.CaretState().position;
  if (event->replacementLength() > 0) {
    // The method rewrites text around the caret, within the caret's line.
    const std::int64_t length = Document().LineLength(at.line);
    const std::int64_t from =
        std::clamp<std::int64_t>(at.column + event->replacementStart(), 0, length);
    const std::int64_t to = std::clamp<std::int64_t>(from + event->replacementLength(), 0, length);
    editor_.Select({at.line, from}, {at.line, to});
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0)
    editor_.Insert(WithPlainLineBreaks(event->commitString()), EditKind::kTyping);
  preedit_ = event->preeditString();
  preedit_cursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& a : event->attributes())
    if (a.type == QInputMethodEvent::Cursor)
      preedit_cursor_ = std::clamp(a.start, 0, int(preedit_.size()));
  Finish(before);
  event->accept();
}

// An input method asks for the text around the caret on every change: of a long line it
// gets a stretch either side, never the whole line. The stretch does not begin inside a pair.
std::int64_t TextArea::SurroundingStart() const {
  const TextPosition at = editor_.CaretState().position;
  std::int64_t start = std::max<std::int64_t>(0, at.column - kSurroundingReach);
  if (start > 0) {
    const std::u16string first = Document().Text({{at.line, start}, {at.line, start + 1}});
    if (!first.empty() && QChar::isLowSurrogate(first.front())) ++start;
  }
  return start;
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
  const Caret& caret = editor_.CaretState();
  const TextRange selection = caret.Selection();
  const bool one_line = selection.begin.line == selection.end.line;
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImHints:
      return int(Qt::ImhMultiLine);
    case Qt::ImFont:
      return font();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
      return QRectF(CaretRect().translated(viewport()->pos()));
    case Qt::ImCursorPosition:
      return qlonglong(caret.position.column - SurroundingStart());
    case Qt::ImAnchorPosition: {
      const std::int64_t anchor =
          caret.anchor.line == caret.position.line ? caret.anchor.column : caret.position.column;
      return qlonglong(std::max(anchor - SurroundingStart(), std::int64_t{0}));
    }
    case Qt::ImSurroundingText: {
      const std::int64_t line = caret.position.line;
      const std::int64_t start = SurroundingStart();
      const std::int64_t end =
          std::min(Document().LineLength(line), caret.position.column + kSurroundingReach);
      const std::u16string text = Document().Text({{line, start}, {line, end}});
      return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
    }
    case Qt::ImCurrentSelection:
      // Only a selection within one line: the method asks often, a selection may be huge.
      return one_line ? editor_.SelectedText() : QString();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// --- Mouse ----------------------------------------------------------------------------------

void TextArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && primary_->Supported()) {
    PastePrimaryAt(event->position().toPoint());
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const QPoint p = event->position().toPoint();
  // On the selection the press may begin a drag of it; a click without moving places the caret
  // when the button comes up.
  if (!(event->modifiers() & Qt::ShiftModifier) && !triple_click_.isActive() && InSelection(p)) {
    press_in_selection_ = true;
    drag_point_ = p;
    return;
  }
  const Before before = Snapshot();
  const TextPosition at = PositionAt(p);
  if (triple_click_.isActive() &&
      (p - triple_click_point_).manhattanLength() < QApplication::startDragDistance()) {
    triple_click_.stop();
    drag_unit_ = DragUnit::kLine;
    drag_origin_ = LineWithBreak(Document(), at.line);
    editor_.Select(drag_origin_.begin, drag_origin_.end);
  } else {
    drag_unit_ = DragUnit::kCharacter;
    editor_.MoveCaret(at, event->modifiers() & Qt::ShiftModifier);
    drag_origin_ = {at, at};
  }
  dragging_ = true;
  drag_point_ = p;
  Finish(before);
}

void TextArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
  const Before before = Snapshot();
  const QPoint p = event->position().toPoint();
  drag_unit_ = DragUnit::kWord;
  drag_origin_ = WordAt(Document(), PositionAt(p));
  editor_.Select(drag_origin_.begin, drag_origin_.end);
  dragging_ = true;
  drag_point_ = p;
  triple_click_point_ = p;
  triple_click_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
  Finish(before);
}

void TextArea::mouseMoveEvent(QMouseEvent* event) {
  if (press_in_selection_ && (event->buttons() & Qt::LeftButton)) {
    if ((event->position().toPoint() - drag_point_).manhattanLength() >=
        QApplication::startDragDistance()) {
      press_in_selection_ = false;
      DragSelectionOut();
    }
    return;
  }
  if (!dragging_ || !(event->buttons() & Qt::LeftButton))
    return QAbstractScrollArea::mouseMoveEvent(event);
  drag_point_ = event->position().toPoint();
  ExtendDrag(drag_point_);
  // Past an edge the view scrolls on by itself while the button is held.
  if (viewport()->rect().contains(drag_point_))
    auto_scroll_.stop();
  else if (!auto_scroll_.isActive())
    auto_scroll_.start(kAutoScrollMs, this);
}

void TextArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  if (std::exchange(press_in_selection_, false)) {
    const Before before = Snapshot();
    editor_.MoveCaret(PositionAt(event->position().toPoint()), false);
    Finish(before);
  }
  dragging_ = false;
  auto_scroll_.stop();
}

void TextArea::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    wheel_zoom_ = 0;
    return QAbstractScrollArea::wheelEvent(event);
  }
  // Ctrl+wheel zooms a step a notch (120 eighths of a degree), away from the user larger.
  constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
  wheel_zoom_ += event->angleDelta().y();
  for (; wheel_zoom_ >= kNotch; wheel_zoom_ -= kNotch) ZoomIn();
  for (; wheel_zoom_ <= -kNotch; wheel_zoom_ += kNotch) ZoomOut();
  event->accept();
}

// The selection runs from where the drag began to the point, in whole words or lines when it
// began with a double or triple click.
void TextArea::ExtendDrag(QPoint viewport_point) {
  const Before before = Snapshot();
  // Past an edge the selection reaches the first or last line in sight; scrolling goes on.
  const QRect inside = viewport()->rect();
  const QPoint p(std::clamp(viewport_point.x(), inside.left(), inside.right()),
                 std::clamp(viewport_point.y(), inside.top(), inside.bottom()));
  const TextPosition at = PositionAt(p);
  if (drag_unit_ == DragUnit::kCharacter) {
    editor_.MoveCaret(at, true);
  } else {
    const TextRange unit =
        drag_unit_ == DragUnit::kWord ? WordAt(Document(), at) : LineWithBreak(Document(), at.line);
    if (unit.begin < drag_origin_.begin)
      editor_.Select(drag_origin_.end, unit.begin);
    else
      editor_.Select(drag_origin_.begin, std::max(unit.end, drag_origin_.end));
  }
  Finish(before);
}

void TextArea::AutoScroll() {
  const QRect inside = viewport()->rect();
  const int line_height = layout_.LineHeight();
  // Farther past the edge, faster.
  if (drag_point_.y() < inside.top())
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 1 -
                                  (inside.top() - drag_point_.y()) / line_height);
  else if (drag_point_.y() > inside.bottom())
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 1 +
                                  (drag_point_.y() - inside.bottom()) / line_height);
  QScrollBar* h = horizontalScrollBar();
  if (drag_point_.x() < inside.left())
    h->setValue(h->value() - h->singleStep() * (1 + (inside.left() - drag_point_.x()) / 20));
  else if (drag_point_.x() > inside.right())
    h->setValue(h->value() + h->singleStep() * (1 + (drag_point_.x() - inside.right()) / 20));
  ExtendDrag(drag_point_);
}

void TextArea::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint global = event->reason() == QContextMenuEvent::Keyboard
                            ? viewport()->mapToGlobal(CaretRect().bottomLeft())
                            : event->globalPos();
  emit contextMenuRequested(global);
  event->accept();
}

// --- The primary selection and dragging text out ---------------------------------------------

// Whether the point lies on selected text (not past a line's end beside it).
bool TextArea::InSelection(QPoint p) const {
  const TextRange selection = editor_.CaretState().Selection();
  if (selection.IsEmpty()) return false;
  const TextPosition at = PositionAt(p);
  if (at < selection.begin || at > selection.end) return false;
  // The nearest caret place may be the line's end while the point lies far right of it.
  const double x = p.x() + horizontalScrollBar()->value();
  return x <= LineX(at.line, Document().LineLength(at.line)) + layout_.Advance();
}

// What is selected becomes the primary selection at once, as in every X11 program; its text is
// made only when another program asks for it.
void TextArea::OfferSelection() {
  if (!primary_->Supported() || primary_->Owned()) return;
  primary_->Offer([area = QPointer<TextArea>(this)] {
    return area ? area->SelectedText() : QString();
  });
}

// A middle click puts the primary selection where it was clicked, as an edit of its own.
void TextArea::PastePrimaryAt(QPoint p) {
  // Taken before the caret moves: the primary selection may be this area's own selection.
  const QString text = primary_->Text();
  setFocus(Qt::MouseFocusReason);
  if (text.isEmpty()) return;
  const Before before = Snapshot();
  editor_.MoveCaret(PositionAt(p), false);
  editor_.Insert(WithPlainLineBreaks(text));
  Finish(before);
}

// The selection goes out as a copy: the viewer's text stays as it is wherever it is dropped.
void TextArea::DragSelectionOut() {
  auto* drag = new QDrag(this);
  drag->setMimeData(MakeLazyTextData([area = QPointer<TextArea>(this)] {
    return area ? area->SelectedText() : QString();
  }));
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// --- Drag and drop ------------------------------------------------------------------------

void TextArea::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TextArea::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakesDrop(*event)) {
    ShowDropAt(std::nullopt);
    event->ignore();
    return;
  }
  ShowDropAt(PositionAt(event->position().toPoint()));
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TextArea::dragLeaveEvent(QDragLeaveEvent* event) {
  ShowDropAt(std::nullopt);
  event->accept();
}

void TextArea::dropEvent(QDropEvent* event) {
  ShowDropAt(std::nullopt);
  if (!TakesDrop(*event)) {
    event->ignore();
    return;
  }
  const Before before = Snapshot();
  editor_.MoveCaret(PositionAt(event->position().toPoint()), false);
  editor_.Insert(WithPlainLineBreaks(event->mimeData()->text()));
  event->setDropAction(Qt::CopyAction);
  event->accept();
  setFocus(Qt::OtherFocusReason);
  Finish(before);
}

void TextArea::ShowDropAt(std::optional<TextPosition> at) {
  if (at == drop_at_) return;
  drop_at_ = at;
  viewport()->update();
}

// --- Focus and timers -----------------------------------------------------------------------

void TextArea::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  viewport()->update();
}

void TextArea::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  caret_on_ = false;
  viewport()->update();
}

void TextArea::RestartBlink() {
  caret_on_ = hasFocus();
  const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (caret_on_ && half > 0)
    blink_.start(half, this);
  else
    blink_.stop();
}

void TextArea::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caret_on_ = !caret_on_;
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
  } else if (event->timerId() == auto_scroll_.timerId()) {
    AutoScroll();
  } else if (event->timerId() == triple_click_.timerId()) {
    triple_click_.stop();
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

}  // namespace tirview::ui
