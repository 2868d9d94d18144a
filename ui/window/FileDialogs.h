#pragma once
// The Open and Save dialogs behind a seam, so tests can answer them.

#include <QString>
#include <memory>

class QWidget;

namespace tirview::ui {

/// Asks the user for a file name; each instance remembers the name last chosen in it.
class FileNameDialog {
 public:
  virtual ~FileNameDialog() = default;
  /// Shows the dialog; true when the user accepted a name, then available from FileName().
  virtual bool Execute(QWidget* parent) = 0;
  /// The name last accepted in this dialog (empty before the first use).
  QString FileName() const { return file_name_; }
  /// Takes `name` as if accepted in the dialog: it is the file name and the next use starts
  /// with it.
  void SetFileName(const QString& name) { file_name_ = name; }

 protected:
  QString file_name_;
};

/// Which standard dialog to show.
enum class FileDialogKind { Open, Save };

/// The system's standard file dialog: no filter, no default suffix, no initial folder, no
/// existence check and no overwrite prompt.
std::unique_ptr<FileNameDialog> MakeStandardFileDialog(FileDialogKind kind);

}  // namespace tirview::ui
