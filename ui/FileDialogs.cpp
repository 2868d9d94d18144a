#include "FileDialogs.h"

#include <QFileDialog>

namespace tirview::ui {
namespace {

class StandardFileDialog final : public FileNameDialog {
 public:
  explicit StandardFileDialog(FileDialogKind kind) : kind_(kind) {}

  bool Execute(QWidget* parent) override {
    QFileDialog dialog(parent);
    dialog.setObjectName(kind_ == FileDialogKind::Open ? "FileOpen1" : "FileSaveAs1");
    if (kind_ == FileDialogKind::Open) {
      // AnyFile rather than ExistingFile: a missing name is reported by the load itself.
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::AnyFile);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    dialog.setSizeGripEnabled(true);
    // Each dialog starts empty and afterwards offers the name last chosen in it.
    if (!file_name_.isEmpty()) dialog.selectFile(file_name_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    file_name_ = dialog.selectedFiles().constFirst();
    return true;
  }

 private:
  FileDialogKind kind_;
};

}  // namespace

std::unique_ptr<FileNameDialog> MakeStandardFileDialog(FileDialogKind kind) {
  return std::make_unique<StandardFileDialog>(kind);
}

}  // namespace tirview::ui
