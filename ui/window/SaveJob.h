#pragma once
// A Save As that runs beside the window: the window repaints, answers and can cancel it.

#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

#include "tirview/core/document/text_snapshot.h"
#include "window/SaveText.h"

namespace tirview::ui {

/// Writes a snapshot of the text on threads of its own, from construction on.
class SaveJob {
 public:
  /// Starts saving `text` to `path` in `format` (typed lines read with `settings`), refusing
  /// to replace `inputs` (the loaded buffer files).
  SaveJob(QString path, TextSnapshot text, std::vector<std::filesystem::path> inputs,
          SaveFormat format = SaveFormat::kText, FormatSettings settings = {});
  /// Cancels the save if it still runs and waits for it to end.
  ~SaveJob();
  SaveJob(const SaveJob&) = delete;
  SaveJob& operator=(const SaveJob&) = delete;

  /// Asks the save to end as soon as it can, leaving an old file as it was.
  void Cancel() { cancel_ = true; }
  /// Whether the save has ended, well or not.
  bool Finished() const { return finished_.load(); }
  /// How far the save has come, 0 to 100.
  int Percent() const;
  /// Once finished: returns when the file was saved, throws SaveCancelled when it was
  /// cancelled, or the SaveError that ended it.
  void Result() const;
  /// Once finished: the lines a CSV save left out, as not in record form.
  std::int64_t LeftOut() const { return left_out_; }

 private:
  void Run(const QString& path, SaveControl control);

  const TextSnapshot text_;
  std::atomic<bool> cancel_{false};
  std::atomic<std::int64_t> lines_written_{0};
  std::atomic<bool> finished_{false};
  std::exception_ptr error_;  // set before finished_ turns true
  std::int64_t left_out_ = 0;  // the same
  std::thread thread_;
};

}  // namespace tirview::ui
