#pragma once
// The bar under the text area that finds text or filters lines by it: one look and one way
// of closing and of giving up room for both.

#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tirview::ui {

class FilterPane;
class SearchMode;
class TextArea;

/// A caption, the field, the case box, a note and a close button under a text area. In find
/// mode, typing selects the first match from the selection on and Enter or F3 the next one,
/// Shift+F3 the previous one; in filter mode, Enter lists in a pane every line that holds the
/// text and the note sums them up. In a narrow window the case box goes first and the note
/// gives up its room, so the bar never holds the window wider. Esc or the close button close
/// it and give the focus back to the text area.
class SearchBar : public QWidget {
  Q_OBJECT

 public:
  /// What the bar does with its text.
  enum class Mode { kFind, kFilter };

  /// A hidden bar in `mode` for `area`; in filter mode it shows the lines in `pane` (hidden
  /// until a filter ran), in find mode F3 and Shift+F3 work anywhere in the area's window.
  SearchBar(Mode mode, TextArea* area, FilterPane* pane = nullptr, QWidget* parent = nullptr);
  ~SearchBar() override;

  /// Shows the bar with the focus in its field and the field's text selected (in find mode a
  /// selection within one line of the text area becomes the field's text first).
  void Open();
  /// Hides the bar (and the filter's pane) and gives the focus back to the text area.
  void Close();
  /// What Enter does: the next match after the selection (the bar shows if hidden), or the
  /// filter by the field's text, a filter still running giving way to it.
  void Next();
  /// In find mode, the previous match before the selection; in filter mode, nothing.
  void Previous();
  /// The note the bar shows: the search went round or found nothing, the filter's summary
  /// ("Строк: …, длительность: …"), or empty.
  QString Note() const;
  /// Whether a search or a filter is running (it hands the event loop control now and then).
  bool IsRunning() const;

  /// The field's text.
  QString Text() const;
  /// Replaces the field's text.
  void SetText(const QString& text);
  /// Whether the case box is ticked.
  bool CaseSensitive() const;
  /// Shows `note` in the bar.
  void SetNote(const QString& note);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FitCaseBox();

  QLineEdit* field_ = nullptr;
  QCheckBox* case_box_ = nullptr;
  QLabel* note_ = nullptr;
  TextArea* area_;
  std::unique_ptr<SearchMode> mode_;
};

}  // namespace tirview::ui
