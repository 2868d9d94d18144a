#include "progress.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "tirview/core/record/record.h"
#include "tirview/platform/console.h"

namespace tirview::cli {
namespace {

// Smaller files finish before a progress line would be worth reading.
constexpr std::uintmax_t kProgressRecords = 100000;

bool IsLargeFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A failed size query returns the largest value, which would pass as large, so the error is
  // checked first.
  return !error && size / kRecordSize >= kProgressRecords;
}

}  // namespace

TerminalProgress::TerminalProgress(const std::filesystem::path& input)
    : enabled_(platform::StandardErrorIsTerminal() && IsLargeFile(input)) {}

void TerminalProgress::Show(int percent) {
  if (!enabled_ || percent == shown_percent_) return;
  shown_percent_ = percent;
  shown_ = true;
  std::fprintf(stderr, "\rtirdump: %d%%", percent);
  std::fflush(stderr);
}

void TerminalProgress::Clear() {
  if (!shown_) return;
  shown_ = false;
  // Back to -1, so Show draws even the same percentage again after a Clear.
  shown_percent_ = -1;
  // The blanks cover the widest text, "tirdump: 100%", 13 characters.
  std::fputs("\r              \r", stderr);
  std::fflush(stderr);
}

}  // namespace tirview::cli
