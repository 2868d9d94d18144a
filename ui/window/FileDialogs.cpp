#include "window/FileDialogs.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

#include "shared/WindowLook.h"
#include "tirview/platform/dialog_focus.h"

namespace tirview::ui {
namespace {

// The dialog's size at 96 dpi: wide enough for a name, a size, a type and a date side by side.
constexpr QSize kDialogSize(760, 460);

// Qt's Russian texts name folders and drives under the file dialog's own context; the file model
// asks for them under another one, which has no Russian text, and would show "Folder".
class DialogIconProvider final : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QCoreApplication::translate("QFileDialog", "Drive");
#ifdef Q_OS_WIN
    if (info.isDir()) return QCoreApplication::translate("QFileDialog", "File Folder");
#else
    if (info.isDir()) return QCoreApplication::translate("QFileDialog", "Folder");
#endif
    return QFileIconProvider::type(info);
  }
};

// Qt's own dialog sizes its columns for short English texts; Russian types and dates need more.
// The name takes the room the other columns leave.
void FitColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;  // the desktop's own dialog lays itself out
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void SizeDialog(QFileDialog& dialog, const QWidget* parent) {
  const QScreen* screen = parent ? parent->screen() : dialog.screen();
  QSize size(ScaledToScreen(kDialogSize.width()), ScaledToScreen(kDialogSize.height()));
  if (screen) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
}

class StandardFileDialog final : public FileNameDialog {
 public:
  explicit StandardFileDialog(FileDialogKind kind) : kind_(kind) {}

  bool Execute(QWidget* parent) override {
    DialogIconProvider icons;  // outlives the dialog that uses it
    QFileDialog dialog(parent);
    dialog.setObjectName(kind_ == FileDialogKind::Open ? "FileOpen1" : "FileSaveAs1");
    // The command's caption: the desktop's own dialog on Windows shows none of its own under
    // some systems, and Qt's own names it only through its translation.
    dialog.setWindowTitle(kind_ == FileDialogKind::Open ? QStringLiteral("Открыть")
                                                        : QStringLiteral("Сохранить как"));
    if (kind_ == FileDialogKind::Open) {
      // Several files load one after another into one text; a file that has gone meanwhile is
      // reported by the load itself.
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
      dialog.setNameFilters(kSaveFilters);
      if (!selected_filter_.isEmpty()) dialog.selectNameFilter(selected_filter_);
    }
    dialog.setSizeGripEnabled(true);
    dialog.setIconProvider(&icons);
    FitColumns(dialog);
    SizeDialog(dialog, parent);
    // Each dialog starts empty and afterwards offers the name last chosen in it.
    if (!file_names_.isEmpty()) dialog.selectFile(file_names_.constFirst());
    bool accepted = false;
    {
      // The keyboard comes back to the window that had it once the dialog is gone.
      platform::SystemDialogFocus focus;
      accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || dialog.selectedFiles().isEmpty()) return false;
    file_names_ = dialog.selectedFiles();
    // Files chosen together load in the order of their names, as the dialog lists them.
    SortFileNames(file_names_);
    if (kind_ == FileDialogKind::Save) selected_filter_ = dialog.selectedNameFilter();
    return true;
  }

 private:
  FileDialogKind kind_;
};

}  // namespace

// The order a file manager lists names in, rather than the order they were clicked.
void SortFileNames(QStringList& names) {
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(names.begin(), names.end(),
                   [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

bool SavesCsv(const QString& name, const QString& filter) {
  if (filter == kSaveFilters[1]) return true;
  if (!filter.isEmpty() && filter != kSaveFilters[2]) return false;
  return name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

std::unique_ptr<FileNameDialog> MakeStandardFileDialog(FileDialogKind kind) {
  return std::make_unique<StandardFileDialog>(kind);
}

}  // namespace tirview::ui
