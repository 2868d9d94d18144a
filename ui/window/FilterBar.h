#pragma once
// The filter bar under the text area: the text to keep lines by, the case box, and what the
// kept lines add up to.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tirview::ui {

class FilterPane;
class TextArea;

/// Enter shows in `pane` every line of the text area that contains the field's text, and in
/// the bar their count and total duration; the pane keeps up with edits and added records
/// until the bar closes. Esc closes the bar and the pane.
class FilterBar : public QWidget {
  Q_OBJECT

 public:
  /// A hidden bar for `area`, showing its lines in `pane` (hidden until a filter ran).
  FilterBar(TextArea* area, FilterPane* pane, QWidget* parent = nullptr);

  /// Shows the bar with the focus in its field and the field's text selected.
  void Open();
  /// Hides the bar and the pane and gives the focus back to the text area.
  void Close();
  /// Filters by the field's text; a filter still running gives way to this one.
  void Run();
  /// Lines [line, line + count) were added to the document, which was at `revision` before:
  /// only they are filtered, the rest of the pane moves with its lines.
  void LinesAdded(std::int64_t line, std::int64_t count, std::uint64_t revision);
  /// The summary the bar shows ("Строк: …, длительность: …"), or empty.
  QString Note() const;
  /// Whether a filter is running (it hands the event loop control now and then).
  bool IsFiltering() const { return filtering_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The text the shown lines were kept by.
  struct Needle {
    QString text;
    bool case_sensitive;
  };

  void Apply(Needle needle);
  bool FilterOnce(const Needle& needle);
  void TextChanged();
  void ShowSummary();

  TextArea* area_;
  FilterPane* pane_;
  QLineEdit* field_ = nullptr;
  QCheckBox* case_box_ = nullptr;
  QLabel* note_ = nullptr;
  std::optional<Needle> applied_;  // what the pane shows, while it shows anything
  std::uint64_t revision_ = 0;     // the document's revision the pane is up to date with
  std::int64_t duration_ = 0;
  bool filtering_ = false;
  bool restart_pending_ = false;  // Enter during the filter: the new text wins
  bool rerun_queued_ = false;
};

}  // namespace tirview::ui
