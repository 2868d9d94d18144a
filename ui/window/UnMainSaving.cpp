#include "window/UnMain.h"

// Saving: the question before edits would be lost, Save As and the window's wait for it.

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "shared/ErrorDisplay.h"
#include "text/TextArea.h"
#include "window/SaveJob.h"
#include "window/SaveText.h"

namespace tirview::ui {
namespace {

// How often the window looks at a running save, and how long a save runs before its
// progress shows: a save of a moment never flashes the strip.
constexpr int kSaveTickMs = 10;
constexpr qint64 kSaveMomentMs = 200;

const QString kCsvLeftOut = QStringLiteral("В CSV не вошло строк не в виде записи: %1");

}  // namespace

bool TForm1::IsModified() const {
  // A load's lines are not edits; the load's end takes the text as it is then.
  return !load_.IsRunning() && Memo1->Document().IsModified();
}

// Edits are not lost unasked: true when there are none, they were saved, or the user lets
// them go.
bool TForm1::SettleEdits() {
  if (!IsModified()) return true;
  switch (ask_save_(this)) {
    case SaveChoice::kSave:
      return RunSaveAs();
    case SaveChoice::kDiscard:
      return true;
    case SaveChoice::kCancel:
      break;
  }
  return false;
}

bool TForm1::RunSaveAs() {
  bool saved = false;
  RunGuarded([this, &saved] {
    const bool accepted = FileSaveAs1->Execute(this);
    KeyboardBack();
    if (!accepted) return;
    try {
      // A CSV is written, yet the text itself is not saved by it.
      saved = FileSaveAs1Accept();
    } catch (const SaveCancelled&) {
      // The user ended it: nothing to tell, and nothing is saved.
    }
  });
  return saved;
}

bool TForm1::FileSaveAs1Accept() {
  // The text as it is now is saved (during a load, every record read so far); edits made
  // while it is written stay in the text area as edits not saved yet.
  TextDocument& doc = Memo1->Document();
  const std::uint64_t revision = doc.Revision();
  const bool csv = SavesCsv(FileSaveAs1->FileName(), FileSaveAs1->SelectedFilter());
  SaveJob job(FileSaveAs1->FileName(), doc.Snapshot({{0, 0}, doc.End()}), loaded_files_,
              csv ? SaveFormat::kCsv : SaveFormat::kText, settings_);
  WaitForSave(job);
  job.Result();
  if (csv) {
    // Rows of the records, not the text: the edits are still to be saved as text.
    SetStripNote(job.LeftOut() > 0 ? kCsvLeftOut.arg(job.LeftOut()) : QString());
    return false;
  }
  // Edited meanwhile, the text is not the one saved.
  if (doc.Revision() == revision) doc.MarkSaved();
  return true;
}

// The save runs on threads of its own; the window waits for it in an event loop of its own,
// as a dialog would, so that it repaints and answers, and Стоп or Esc cancel it. A load
// the save was chosen during goes on once the save has ended.
void TForm1::WaitForSave(SaveJob& job) {
  save_ = &job;
  FileOpen2->setEnabled(false);
  FileSaveAs2->setEnabled(false);
  Action1->setEnabled(true);
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(kSaveTickMs);
  connect(&tick, &QTimer::timeout, &loop, [this, &job, &loop, &clock] {
    if (job.Finished()) return loop.quit();
    if (clock.elapsed() < kSaveMomentMs) return;
    ProgressBar->setValue(job.Percent());
    ProgressBar->setVisible(true);
  });
  tick.start();
  if (!job.Finished()) loop.exec();
  EndSaving();
}

// Back to how the window was before the save, a load under it included.
void TForm1::EndSaving() {
  save_ = nullptr;
  FileOpen2->setEnabled(true);
  FileSaveAs2->setEnabled(true);
  Action1->setEnabled(load_.IsRunning());
  ProgressBar->setValue(std::max(shown_progress_, 0));
  ProgressBar->setVisible(load_.IsRunning());
  if (std::exchange(close_after_save_, false))
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) close();
    });
}

}  // namespace tirview::ui
