#include "dump_window.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "tirview/core/datetime_format.h"
#include "tirview/core/record.h"
#include "tirview/platform/cp1251.h"

namespace tirview::cli {
namespace {

// Chunks of this size keep the number of writes small and the memory use fixed.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
// Smaller files finish before a progress line would be worth reading.
constexpr std::uintmax_t kProgressRecords = 100000;

bool IsLargeFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return !error && size / kRecordSize >= kProgressRecords;
}

}  // namespace

std::atomic<bool> DumpWindow::interrupted{false};

DumpWindow::DumpWindow(std::filesystem::path input, Output& output, FormatSettings settings)
    : input_(std::move(input)), output_(output), settings_(std::move(settings)) {
  chunk_.reserve(kChunkSize + 4096);
  // A line holds the record's digit characters (0x30 to 0x3F), spaces, separators, the
  // duration and two date-time texts, so it is ASCII whenever the date-time text always is;
  // then no line needs looking at.
  ascii_lines_ = DateTimeTextFormatter(settings_).AsciiOnly();
  show_progress_ = ::isatty(STDERR_FILENO) == 1 && IsLargeFile(input_);
}

void DumpWindow::Flush() {
  if (chunk_.empty()) return;
  output_.Write(chunk_.data(), chunk_.size());
  chunk_.clear();  // keeps the capacity
}

void DumpWindow::ClearLines() { chunk_.clear(); }

void DumpWindow::AppendLine(std::string_view line) {
  if (ascii_lines_)
    chunk_.append(line);
  else
    platform::AppendUtf8AsCp1251(line, chunk_);
  chunk_ += "\r\n";
  if (chunk_.size() >= kChunkSize) Flush();
}

void DumpWindow::SetProgressVisible(bool visible) {
  if (!visible) ClearProgress();
}

bool DumpWindow::StopRequested() const {
  return stop_requested_ || interrupted.load(std::memory_order_relaxed);
}

void DumpWindow::ProcessEvents() {
  if (!show_progress_ || percent_ == shown_percent_) return;
  shown_percent_ = percent_;
  progress_shown_ = true;
  std::fprintf(stderr, "\rtirdump: %d%%", percent_);
  std::fflush(stderr);
}

void DumpWindow::ClearProgress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  shown_percent_ = -1;
  std::fputs("\r              \r", stderr);
  std::fflush(stderr);
}

}  // namespace tirview::cli
