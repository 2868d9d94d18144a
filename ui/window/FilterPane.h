#pragma once
// The read-only pane that lists the lines a filter kept, each with its line number.

#include <QAbstractScrollArea>
#include <cstdint>
#include <vector>

#include "text/LineLayout.h"
#include "tirview/core/document/document.h"
#include "tirview/core/search/filtered_lines.h"

class QMenu;

namespace tirview::ui {

/// Shows the lines of a document a filter kept, in a margin of line numbers (counted from 1),
/// and follows them: a filter run shows its lines with the first picked, records added join
/// the rows with the picked ones staying on their lines. A run of rows is selected: a click or
/// Up and Down pick one, Shift extends, Ctrl+A takes all; Ctrl+C copies them. It paints only
/// the rows in sight, so it shows millions at once.
class FilterPane : public QAbstractScrollArea, private FilteredLinesObserver {
  Q_OBJECT

 public:
  /// An empty pane of the lines a filter keeps of `document`, which must outlive it.
  explicit FilterPane(TextDocument& document, QWidget* parent = nullptr);
  ~FilterPane() override;

  /// The filter's lines, which the pane shows.
  FilteredLines& Filtered() { return filtered_; }
  /// The filter's lines.
  const FilteredLines& Filtered() const { return filtered_; }
  /// The numbers of the lines shown.
  const std::vector<std::int64_t>& Lines() const { return filtered_.Lines(); }
  /// The text of the selected rows, lines as the text area shows them, CR LF between them.
  QString SelectedText() const;
  /// The selected rows [first, last).
  std::pair<std::int64_t, std::int64_t> SelectedRows() const;
  /// Selects every row.
  void SelectAll();
  /// Copies the selected rows to the clipboard.
  void Copy() const;
  /// Shows the lines in the text area's font at `pixels` (the text area was zoomed).
  void SetFontPixels(int pixels);
  /// The pane's context menu (its "Сохранить строки…" is added by the window).
  QMenu* ContextMenu() const { return menu_; }

 signals:
  /// The user chose the row of document line `line` (a click, or Enter).
  void lineChosen(std::int64_t line);
  /// Esc was pressed in the pane.
  void closeRequested();
  /// The filter's lines changed, and the pane shows them.
  void linesChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  static constexpr int kMargin = 4;

  void FilteredLinesChanged(const FilteredChange& change) override;
  std::int64_t RowCount() const { return static_cast<std::int64_t>(Lines().size()); }
  int VisibleRows() const;
  int NumberWidth() const;
  std::int64_t RowAt(int y) const;
  void Pick(std::int64_t row, bool extend);
  void UpdateScrollRanges();

  const TextDocument& document_;
  FilteredLines filtered_;
  LineLayout layout_;
  std::int64_t current_ = 0;  // the picked row
  std::int64_t anchor_ = 0;   // the other end of the selected run
  QMenu* menu_ = nullptr;
};

}  // namespace tirview::ui
