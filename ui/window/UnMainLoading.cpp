#include "window/UnMain.h"

// Loading a buffer file: from Открыть or a drop to the loader, and the loader's window
// operations (the lines, the progress strip, the hand-over to events).

#include <QAction>
#include <QProgressBar>
#include <new>
#include <utility>

#include "shared/ErrorDisplay.h"
#include "shared/WindowLook.h"
#include "text/TextArea.h"
#include "tirview/core/file/io_error.h"
#include "tirview/platform/file_path.h"
#include "tirview/platform/memory_reserve.h"

namespace tirview::ui {
namespace {

// What a message box takes at most, its window's image and fonts included.
constexpr std::size_t kMessageBoxBytes = std::size_t{16} << 20;
// Address space left free during a load for the threads painting may start.
constexpr std::size_t kPaintingHeadroomBytes = std::size_t{32} << 20;

}  // namespace

void TForm1::OpenNamed(const QStringList& file_names) {
  if (save_ != nullptr) return;
  RunGuarded([this, &file_names] {
    if (!SettleEdits()) return;
    FileOpen1->SetFileNames(file_names);
    FileOpen1Accept();
  });
}

void TForm1::FileOpen1Accept() {
  // Open during a load: the running load stops, then the newly chosen file loads, instead of a
  // second load running inside the first and mixing their lines.
  if (load_.IsRunning()) {
    load_.RequestReopen();
    return;
  }
  // A load that got as far as emptying the text leaves it as loaded, stopped or not, which
  // the document takes for saved; one that failed before leaves it as it was, edits and all.
  do {
    RunLoadReported();
  } while (load_.TakeReopen() && !load_.ClosePending());
  if (load_.TakeClose()) close();
}

// A load that ran out of memory stops with the lines read so far; the reserve given back
// when memory ran out leaves room to tell the user.
void TForm1::RunLoadReported() {
  // Memory that ran out elsewhere since is set aside again first, if there is room now.
  platform::KeepMemoryReserve(kMemoryReserveBytes);
  try {
    RunLoad();
  } catch (const IoError& error) {
    if (error.code() == io_code::kOutOfMemory)
      ReportOutOfMemory();
    else
      ReportCurrentException();
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  } catch (...) {
    ReportCurrentException();
  }
  platform::KeepMemoryReserve(kMemoryReserveBytes);
}

void TForm1::ReportOutOfMemory() noexcept {
  const QString text = QString::fromStdString(IoErrorText(io_code::kOutOfMemory));
  // A message box needs room of its own (its window, its icon, its fonts), and a part of it
  // that finds none may not fail cleanly; short of that room, the bottom strip says it.
  try {
    if (platform::AddressSpaceLeft(kMessageBoxBytes)) {
      ShowErrorMessage(text);
      return;
    }
  } catch (...) {
    // Not even the message box fits.
  }
  try {
    SetStripNote(text);
  } catch (...) {
    // Nothing sensible is left to do; the window stays as it is.
  }
}

void TForm1::RunLoad() {
  const LoadState::Running running(load_);
  shown_progress_ = -1;
  follow_->LoadStarting();
  load_end_.reset();
  SetStripNote({});
  LoadBufferFile(*this);
  // Following goes on from the load's last record, with the settings lines are made with now.
  follow_formatter_ = std::make_shared<const RecordLineFormatter>(settings_);
  follow_->LoadEnded(std::exchange(load_end_, std::nullopt), load_.StopRequested());
}

std::filesystem::path TForm1::OpenFileName() { return platform::FilePath(FileOpen1->FileName()); }

std::vector<std::filesystem::path> TForm1::OpenFileNames() {
  std::vector<std::filesystem::path> paths;
  for (const QString& name : FileOpen1->FileNames()) paths.push_back(platform::FilePath(name));
  return paths;
}

// The file is open by now: the text holds its lines from here on.
void TForm1::FileStarting(std::size_t, const std::filesystem::path& path) {
  loaded_files_.push_back(path);
  file_starts_.push_back(Memo1->Document().RecordCount());
  ShowFileCount();
}

// Several files loaded as one text say so in the title; one file keeps the program's title.
void TForm1::ShowFileCount() {
  const auto files = static_cast<qsizetype>(loaded_files_.size());
  setWindowTitle(files > 1 ? QStringLiteral("%1 — файлов: %2").arg(ApplicationTitle()).arg(files)
                           : ApplicationTitle());
}

void TForm1::LoadEnded(const BufferFile& file) {
  // Asked while the file is still open, so the name leads to the file just read: the last.
  const std::filesystem::path path = loaded_files_.back();
  load_end_ = FollowedFile{{path, file.PositionInRecords()}, platform::FileIdOf(path)};
}

void TForm1::SetStopEnabled(bool enabled) { Action1->setEnabled(enabled); }

void TForm1::ClearLines() {
  loaded_files_.clear();
  file_starts_.clear();
  Memo1->Document().Clear();
}

void TForm1::AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) {
  // The document keeps the record itself; the text area follows once it is shown again.
  Memo1->Document().AppendRecord(raw, formatter);
}

void TForm1::AppendRecords(std::span<const RawRecord> records,
                           const SharedLineFormatter& formatter) {
  Memo1->Document().AppendRecords(records, formatter);
}

// The document reads and packs whole batches on threads of its own.
RecordBatches* TForm1::Batches() { return &Memo1->Document(); }

// Events are handled only when the clock is read, so the records until then go in at once.
std::size_t TForm1::RecordsBeforeEvents() {
  return static_cast<std::size_t>(load_.RecordsBeforeClock());
}

void TForm1::SetLinesVisible(bool visible) {
  Memo1->setVisible(visible);
  if (visible) Memo1->setFocus();
  // The commands follow the text area's coming and going, focus change or not.
  UpdateEditCommands();
}

void TForm1::SetProgress(int percent) {
  if (percent == shown_progress_) return;
  shown_progress_ = percent;
  ProgressBar->setValue(percent);
}

void TForm1::SetProgressVisible(bool visible) { ProgressBar->setVisible(visible); }

void TForm1::ProcessEvents() {
  // Memory ran out: the load stops here, while the reserve given back leaves room to end it.
  if (platform::MemoryReserveSpent()) throw std::bad_alloc();
  if (!load_.HandoverDue()) return;
  // The events may paint, and Qt paints on threads it starts when it wants them: one that
  // cannot start, for want of address space for its stack, leaves the painting waiting for
  // ever. So the load stops while there is still room for a few.
  if (!platform::AddressSpaceLeft(kPaintingHeadroomBytes)) {
    platform::GiveBackMemoryReserve();
    throw std::bad_alloc();
  }
  // Whatever runs now (Save As, Stop, another Open) sees every record read so far.
  load_.HandOver();
}

}  // namespace tirview::ui
