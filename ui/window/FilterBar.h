#pragma once
// The filter bar under the text area: the text to keep lines by, the case box, and what the
// kept lines add up to.

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tirview::ui {

class FilterPane;
class TextArea;

/// Enter shows in `pane` every line of the text area that contains the field's text, and in
/// the bar their count and total duration; the pane keeps up with edits and added records
/// (filtered again once an edit is over) until the bar closes. Esc closes the bar and the pane.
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
  /// Opens the bar with `text` in its field and filters by it.
  void OpenFor(const QString& text);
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
  bool filtering_ = false;
  bool restart_pending_ = false;  // Enter during the filter: the new text wins
  bool rerun_queued_ = false;
};

}  // namespace tirview::ui
