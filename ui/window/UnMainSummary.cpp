#include "window/UnMain.h"

// The summary of calls: its command and what the dialog reads of the window.

#include <QAction>

#include "shared/ErrorDisplay.h"
#include "summary/SummaryDialog.h"
#include "text/TextArea.h"
#include "window/Command.h"
#include "window/SearchBar.h"
#include "window/FilterPane.h"
#include "tirview/platform/file_path.h"

namespace tirview::ui {

void TForm1::CreateSummaryAction() {
  EditSummary1 = MakeCommand(this, "EditSummary1", QStringLiteral("Сводка…"), QStringLiteral("Правка"),
                             "Summary|Sums up the calls of the text or of the filter's lines", QIcon());
  EditSummary1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  connect(EditSummary1, &QAction::triggered, this, [this] { RunGuarded([this] { ShowSummary(); }); });
}

bool TForm1::IsSummarizing() const { return summary_ != nullptr && summary_->IsSummarizing(); }

// One dialog for the window's life, shown again when asked for; it reads the text, the
// filter's lines while the pane shows them, and the files the text came from.
void TForm1::ShowSummary() {
  if (summary_ == nullptr) {
    SummarySource source;
    source.document = &Memo1->Document();
    source.filtered = &filter_pane_->Filtered();
    source.filter_shown = [this] { return filter_pane_->isVisible(); };
    source.settings = [this] { return settings_; };
    source.file_starts = [this] { return file_starts_; };
    source.file_names = [this] {
      QStringList names;
      for (const std::filesystem::path& path : loaded_files_) names.append(platform::FileNameOf(path));
      return names;
    };
    source.open_filter = [this](const QString& text) {
      filter_bar_->Open();
      filter_bar_->SetText(text);
      filter_bar_->Next();
    };
    source.loading = [this] { return IsLoading(); };
    summary_ = new SummaryDialog(std::move(source), this);
  }
  summary_->show();
  summary_->raise();
  summary_->activateWindow();
  summary_->Refresh();
}

}  // namespace tirview::ui
