#pragma once
// The main window's text area: an editable, unwrapped, monospaced view of a TextDocument that
// lays out and paints only the lines in sight, so a file of any size shows at once.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "text/LineLayout.h"
#include "text/PrimarySelection.h"
#include "text/TextEditor.h"
#include "text/TextKeys.h"

namespace tirview::ui {

/// An editable text area over a TextDocument: caret, selection, keys, mouse, input methods and
/// the clipboard, as a plain text editor has them. Both scroll bars are always shown; the
/// vertical one counts lines, the horizontal one pixels. It follows every change of its
/// document, whoever makes it.
class TextArea : public QAbstractScrollArea, private DocumentObserver {
  Q_OBJECT

 public:
  /// An empty text area in the text area's font.
  explicit TextArea(QWidget* parent = nullptr);
  ~TextArea() override;

  /// The text. Emptied, the view starts again at the top; lines added to it while the text
  /// area is hidden show once it is shown, lines added while it is shown at once (see
  /// LinesInserted), and edits made elsewhere from the event loop.
  TextDocument& Document() { return editor_.Document(); }
  /// The text.
  const TextDocument& Document() const { return editor_.Document(); }
  /// Shows or hides the text area; shown, it has caught up with its document, hidden, it has
  /// no keyboard focus.
  void setVisible(bool visible) override;
  /// Whether the view shows the last line at its bottom (or the whole text).
  bool IsViewAtEnd() const;

  /// The caret and the selection.
  const Caret& CaretState() const { return editor_.CaretState(); }
  /// Whether any text is selected.
  bool HasSelection() const { return editor_.CaretState().HasSelection(); }
  /// The selected text.
  QString SelectedText() const { return editor_.SelectedText(); }
  /// Selects from `anchor` to `position` and brings the caret into view.
  void Select(TextPosition anchor, TextPosition position);
  /// Scrolls so that `line` shows in the middle of the view (as near as the text's ends allow).
  void ShowLineInMiddle(std::int64_t line);
  /// The line shown at the top.
  std::int64_t FirstVisibleLine() const;
  /// The caret's rectangle in the viewport's coordinates.
  QRect CaretRect() const;
  /// The rectangle of the character at `at` (of the line break past a line's end), in the
  /// viewport's coordinates.
  QRect CharacterRect(TextPosition at) const;
  /// The caret place nearest `viewport_point`.
  TextPosition PositionAt(QPoint viewport_point) const;
  /// Replaces `range` by `text` ('\n' breaks lines) as an edit of its own, the caret after it.
  void Replace(TextRange range, QStringView text);

  /// Copies the selection to the clipboard and deletes it.
  void Cut();
  /// Copies the selection to the clipboard.
  void Copy();
  /// Replaces the selection by the clipboard's text.
  void Paste();
  /// Selects the whole text.
  void SelectAll();
  /// Undoes the last edit.
  void Undo();
  /// Deletes the selection.
  void DeleteSelection();

  /// Replaces the system's primary selection, which every selection is offered to and a middle
  /// click pastes from (tests use their own).
  void SetPrimarySelection(std::unique_ptr<PrimarySelection> primary) {
    primary_ = std::move(primary);
  }

  /// The font's height in pixels at 96 dpi: 13, or the zoom's step.
  int FontPixels() const { return font_pixels_; }
  /// Sets the font's height to the zoom step nearest `pixels`, keeping the caret's line in view.
  void SetFontPixels(int pixels);
  /// One zoom step larger.
  void ZoomIn();
  /// One zoom step smaller.
  void ZoomOut();
  /// Back to the text area's own font, "Courier New" at 13 pixels.
  void ZoomReset();

  /// What an input method asks of the caret: its rectangle, its line, the selection.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  /// The selection changed (it appeared, went or moved).
  void selectionChanged();
  /// The text changed (an edit, an undo, a load shown).
  void textChanged();
  /// A context menu is asked for at `global_pos` (right button or the menu key).
  void contextMenuRequested(const QPoint& global_pos);
  /// The font's height changed to `pixels` (a zoom).
  void zoomed(int pixels);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // The blank border around the text, as plain text editors leave it.
  static constexpr int kMargin = 4;

  // What a change started from, so its end knows what to redo and announce.
  struct Before {
    Caret caret;
    std::uint64_t revision;
  };
  // What the view does after a change: bring the caret into sight, the same while keeping the
  // x that Up and Down aim at, or stay where it is (Select All, as plain text editors do).
  enum class Follow { kCaret, kCaretKeepingAim, kNothing };
  // How a drag extends the selection: by characters, or by the words or lines it began on.
  enum class DragUnit { kCharacter, kWord, kLine };

  Before Snapshot() const { return {editor_.CaretState(), Document().Revision()}; }
  void DocumentChanged(const DocumentChange& change) override;
  // Follows `count` lines put into the document from line `line` on: the caret and the
  // selection stay with the text they were at, and the view stays at the end when it was
  // there, else on the lines it showed.
  void LinesInserted(std::int64_t line, std::int64_t count);
  void ResetView();
  void CatchUp();
  void CatchUpIfBehind();
  void Finish(const Before& before, Follow follow = Follow::kCaret);
  void RunKey(TextKeyAction action);
  void MoveCaret(TextKey key, bool extend);
  TextPosition VerticalTarget(TextKey key);
  void TypeText(const QString& text);

  int VisibleLines() const;
  // Where the text an input method is shown of the caret's line begins.
  std::int64_t SurroundingStart() const;
  // Which text line `line` is now, for the layout's measures of long lines.
  LineKey KeyOf(std::int64_t line) const { return {Document().Revision(), line}; }
  // Calls `use` with the text of line `line`, copied only when it is a record's.
  void WithLine(std::int64_t line, const std::function<void(QStringView)>& use) const;
  double LineX(std::int64_t line, std::int64_t column) const;
  void UpdateScrollRanges();
  void EnsureCaretVisible();
  void RestartBlink();
  void ExtendDrag(QPoint viewport_point);
  void AutoScroll();
  void ShowDropAt(std::optional<TextPosition> at);
  void OfferSelection();
  void PastePrimaryAt(QPoint viewport_point);
  void DragSelectionOut();
  bool InSelection(QPoint viewport_point) const;

  TextEditor editor_;
  LineLayout layout_;
  int font_pixels_;
  int wheel_zoom_ = 0;  // Ctrl+wheel turned less than a notch so far (touchpads send small parts)
  std::int64_t longest_line_ = 0;
  std::uint64_t longest_revision_ = ~std::uint64_t{0};
  bool behind_ = false;    // the document changed in ways the view has not followed yet
  double desired_x_ = -1;  // where Up and Down aim, kept over a run of them
  QString preedit_;        // text an input method is composing at the caret
  int preedit_cursor_ = 0;
  bool caret_on_ = false;
  QBasicTimer blink_;
  QBasicTimer auto_scroll_;
  QBasicTimer triple_click_;
  QPoint triple_click_point_;
  QPoint drag_point_;
  bool dragging_ = false;
  DragUnit drag_unit_ = DragUnit::kCharacter;
  TextRange drag_origin_;
  std::optional<TextPosition> drop_at_;  // where dragged text would go, while it is dragged over
  std::unique_ptr<PrimarySelection> primary_;
  bool press_in_selection_ = false;  // the left button went down on the selection: a drag out?
};

}  // namespace tirview::ui
