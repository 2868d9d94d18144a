#pragma once
// The find bar under the text area: the text to look for, the case box and a short note.

#include <QString>
#include <QWidget>
#include <optional>

#include "tirview/core/document/document.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tirview::ui {

class TextArea;

/// Finds text in a text area and selects it. Typing looks from the start of the selection,
/// Enter and F3 for the next match after it, Shift+F3 for the previous one; Esc closes the
/// bar and gives the focus back to the text area, the match still selected.
class FindBar : public QWidget {
  Q_OBJECT

 public:
  /// A hidden bar for `area`; F3 and Shift+F3 work anywhere in the area's window while the
  /// area is shown.
  explicit FindBar(TextArea* area, QWidget* parent = nullptr);

  /// Shows the bar with the focus in its field and the field's text selected; a selection
  /// within one line of the text area becomes the field's text first.
  void Open();
  /// Hides the bar and gives the focus back to the text area.
  void Close();
  /// Selects the next match after the selection (or the caret); the bar shows if hidden.
  void FindNext();
  /// Selects the previous match before the selection (or the caret).
  void FindPrevious();
  /// The note the bar shows: the search went round, found nothing, or empty.
  QString Note() const;
  /// Whether a search is running (it hands the event loop control now and then).
  bool IsSearching() const { return searching_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // What starts a search: the text or the case box changed, or the next or previous match is
  // asked for.
  enum class Step { kRefine, kNext, kPrevious };

  void Find(Step step);
  void SearchOnce(Step step);
  void SetNote(const QString& note);
  void FitCaseBox();

  TextArea* area_;
  QLineEdit* field_ = nullptr;
  QCheckBox* case_box_ = nullptr;
  QLabel* note_ = nullptr;
  bool searching_ = false;
  bool refine_pending_ = false;  // the text or the case box changed during the search
  // The last search went round: where its match begins and what the bar said.
  struct Wrap {
    TextPosition at;
    QString note;
  };
  std::optional<Wrap> wrap_;
};

}  // namespace tirview::ui
