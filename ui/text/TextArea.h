#pragma once
// The main window's text area: an editable, unwrapped, monospaced view of a TextDocument that
// lays out and paints only the lines in sight, so a file of any size shows at once.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

#include "text/LineLayout.h"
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

  /// The text. Emptied, the view starts again at the top; lines added to it show once the
  /// text area is shown, or from the event loop while it is.
  TextDocument& Document() { return editor_.Document(); }
  /// The text.
  const TextDocument& Document() const { return editor_.Document(); }
  /// Shows or hides the text area; shown, it has caught up with its document.
  void setVisible(bool visible) override;

  /// The caret and the selection.
  const Caret& CaretState() const { return editor_.CaretState(); }
  /// Whether any text is selected.
  bool HasSelection() const { return editor_.CaretState().HasSelection(); }
  /// The selected text.
  QString SelectedText() const { return editor_.SelectedText(); }
  /// Selects from `anchor` to `position` and brings the caret into view.
  void Select(TextPosition anchor, TextPosition position);
  /// The line shown at the top.
  std::int64_t FirstVisibleLine() const;
  /// The caret's rectangle in the viewport's coordinates.
  QRect CaretRect() const;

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

  /// What an input method asks of the caret: its rectangle, its line, the selection.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  /// The selection changed (it appeared, went or moved).
  void selectionChanged();
  /// The text changed (an edit, an undo, a load shown).
  void textChanged();
  /// A context menu is asked for at `global_pos` (right button or the menu key).
  void contextMenuRequested(const QPoint& global_pos);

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
  void DocumentChanged(DocumentChange change) override;
  void ResetView();
  void CatchUp();
  void CatchUpIfBehind();
  void Finish(const Before& before, Follow follow = Follow::kCaret);
  void RunKey(TextKeyAction action);
  void MoveCaret(TextKey key, bool extend);
  TextPosition VerticalTarget(TextKey key);
  void TypeText(const QString& text);

  int VisibleLines() const;
  double LineX(std::int64_t line, std::int64_t column) const;
  TextPosition PositionAt(QPoint viewport_point) const;
  void UpdateScrollRanges();
  void EnsureCaretVisible();
  void RestartBlink();
  void ExtendDrag(QPoint viewport_point);
  void AutoScroll();
  void ShowDropAt(std::optional<TextPosition> at);

  TextEditor editor_;
  LineLayout layout_;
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
};

}  // namespace tirview::ui
