/*
 * Runs a save on its own thread, sharing progress and cancellation through atomics and keeping any
 * failure for the owner to rethrow.
 */
#include "window/SaveJob.h"

#include <utility>

#include "window/SaveText.h"

namespace tirview::ui {

SaveJob::SaveJob(QString path, TextSnapshot text, std::vector<std::filesystem::path> inputs,
                 SaveFormat format, FormatSettings settings)
    : text_(std::move(text)) {
  SaveControl control{std::move(inputs), &cancel_, &lines_written_, format, std::move(settings),
                      &left_out_};
  thread_ = std::thread(&SaveJob::Run, this, std::move(path), std::move(control));
}

SaveJob::~SaveJob() {
  Cancel();
  // Destroying a thread still joinable would terminate the program.
  thread_.join();
}

void SaveJob::Run(const QString& path, SaveControl control) {
  try {
    SaveSnapshot(path, text_, control);
  } catch (...) {
    error_ = std::current_exception();
  }
  // Stored last, so whoever reads true may read error_ and left_out_ without a lock.
  finished_.store(true);
}

int SaveJob::Percent() const {
  const std::int64_t lines = text_.LineCount();
  // Multiplying first keeps the fraction: 16384 of 40000 lines gives 40, not 0.
  return static_cast<int>(100 * lines_written_.load() / lines);
}

void SaveJob::Result() const {
  if (error_) std::rethrow_exception(error_);
}

}  // namespace tirview::ui
