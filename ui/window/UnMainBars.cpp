#include "window/UnMain.h"

// The bars under the text: the filter's command, its pane's menu and the saving of its lines,
// and what the find and filter bars hold back while they read the document.

#include <QAction>
#include <QMenu>

#include "shared/ErrorDisplay.h"
#include "text/TextArea.h"
#include "window/Command.h"
#include "window/FilterPane.h"
#include "window/SearchBar.h"
#include "window/SaveText.h"

namespace tirview::ui {

void TForm1::CreateFilterActions() {
  EditFilter1 = MakeCommand(this, "EditFilter1", QStringLiteral("Фильтр…"), QStringLiteral("Правка"),
                            "Filter|Lists the lines that contain a text", QIcon());
  EditFilter1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  connect(EditFilter1, &QAction::triggered, filter_bar_, &SearchBar::Open);

  FilterSave1 = new QAction(QStringLiteral("Сохранить строки…"), this);
  FilterSave1->setObjectName("FilterSave1");
  connect(FilterSave1, &QAction::triggered, this, &TForm1::SaveFilteredLines);
  QMenu* menu = filter_pane_->ContextMenu();
  QAction* copy = menu->addAction(QStringLiteral("Копировать"), filter_pane_, &FilterPane::Copy);
  copy->setObjectName("FilterCopy1");
  QAction* all = menu->addAction(QStringLiteral("Выделить все"), filter_pane_, &FilterPane::SelectAll);
  all->setObjectName("FilterSelectAll1");
  menu->addSeparator();
  menu->addAction(FilterSave1);

  // Records that grow the followed file wait while a search or a filter reads the document,
  // and while a save's threads read its records.
  follow_->SetBusyTest([this] {
    return find_bar_->IsRunning() || filter_bar_->IsRunning() || IsSaving() || IsSummarizing();
  });
  CreateSummaryAction();
}

void TForm1::SaveFilteredLines() {
  RunGuarded([this] {
    if (!lines_dialog_) lines_dialog_ = MakeStandardFileDialog(FileDialogKind::Save);
    if (!lines_dialog_->Execute(this)) return;
    SaveTextLines(lines_dialog_->FileName(), Memo1->Document(), filter_pane_->Lines(), loaded_files_);
  });
}

}  // namespace tirview::ui
