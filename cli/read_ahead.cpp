#include "read_ahead.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "dump_window.h"
#include "progress.h"
#include "tirview/core/file/io_error.h"
#include "tirview/core/file/loader.h"
#include "tirview/core/record/record.h"

namespace tirview::cli {
namespace {

// A line takes about 80 bytes under the usual settings, a CSV row less.
constexpr std::size_t kLineRoom = 96;

}  // namespace

// Runs on a thread of its own, where an escaping exception would end the program: whatever
// stops the dump is kept for the file's turn.
ReadAhead DumpAhead(const std::filesystem::path& input, const FormatSettings& settings,
                    LineStyle style) noexcept {
  ReadAhead ahead;
  bool header_due = true;
  try {
    // Room for the lines at once: each growth of a large string maps fresh pages, and every
    // thread's mapping waits for the others'.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(input, error);
    if (!error) ahead.bytes.reserve(static_cast<std::size_t>(size / kRecordSize * kLineRoom));
    TerminalProgress no_progress{std::filesystem::path()};  // a small file shows none
    const platform::ByteWriter into = [&ahead](std::string_view bytes) { ahead.bytes += bytes; };
    DumpWindow window(input, into, settings, style, header_due, no_progress);
    try {
      LoadBufferFile(window);
    } catch (const IoError&) {
      window.Flush();
      throw;
    }
    window.Flush();
  } catch (...) {
    ahead.error = std::current_exception();
  }
  ahead.opened = style == LineStyle::kCsv && !header_due;
  return ahead;
}

}  // namespace tirview::cli
