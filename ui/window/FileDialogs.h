#pragma once
// The Open and Save dialogs behind a seam, so tests can answer them.

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace tirview::ui {

/// Asks the user for a file name; each instance remembers the name last chosen in it.
class FileNameDialog {
 public:
  virtual ~FileNameDialog() = default;
  /// Shows the dialog; true when the user accepted a name, then available from FileName().
  virtual bool Execute(QWidget* parent) = 0;
  /// The name last accepted in this dialog (empty before the first use); the first when
  /// several were chosen.
  QString FileName() const { return file_names_.value(0); }
  /// Every name last accepted, in the order they are loaded: an Open dialog takes several.
  QStringList FileNames() const { return file_names_; }
  /// Takes `name` as if accepted in the dialog: it is the file name and the next use starts
  /// with it.
  void SetFileName(const QString& name) { file_names_ = QStringList{name}; }
  /// Takes `names` as if all were chosen in the dialog.
  void SetFileNames(const QStringList& names) { file_names_ = names; }
  /// The file type chosen in a Save dialog (one of kSaveFilters), or empty.
  QString SelectedFilter() const { return selected_filter_; }

 protected:
  QStringList file_names_;
  QString selected_filter_;
};

/// The file types a Save dialog offers, the text first.
inline const QStringList kSaveFilters = {QStringLiteral("Текст (*.txt)"),
                                         QStringLiteral("CSV (*.csv)"),
                                         QStringLiteral("Все файлы (*)")};

/// Whether a save to `name` with file type `filter` chosen writes CSV: the CSV type, or a name
/// ending in ".csv" with no type or every file chosen.
bool SavesCsv(const QString& name, const QString& filter);

/// Puts `names` in the order files chosen together load in: by name, digits as numbers
/// ("call2" before "call10"), letters of either case alike.
void SortFileNames(QStringList& names);

/// Which standard dialog to show.
enum class FileDialogKind { Open, Save };

/// The system's standard file dialog: no default suffix, no initial folder and no overwrite
/// prompt. The Open dialog takes one name or several existing files (in the order of their
/// names); the Save dialog offers kSaveFilters.
std::unique_ptr<FileNameDialog> MakeStandardFileDialog(FileDialogKind kind);

}  // namespace tirview::ui
