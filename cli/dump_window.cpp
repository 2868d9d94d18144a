#include "dump_window.h"

#include <cstddef>
#include <utility>

#include "interrupt.h"
#include "tirview/core/record/record_csv.h"

namespace tirview::cli {
namespace {

// Chunks of this size keep the number of writes small and the memory use fixed.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

}  // namespace

DumpWindow::DumpWindow(std::filesystem::path input, const platform::ByteWriter& output,
                       FormatSettings settings, LineStyle style, bool& header_due,
                       TerminalProgress& progress)
    : input_(std::move(input)),
      output_(output),
      settings_(std::move(settings)),
      style_(style),
      header_due_(header_due),
      progress_(progress),
      writer_(style, RecordLinesAreAscii(settings_)) {
  chunk_.Reserve(kChunkSize + 4096);
}

void DumpWindow::Flush() {
  if (chunk_.Size() == 0) return;
  output_(std::string_view(chunk_.Data(), chunk_.Size()));
  chunk_.Clear();  // keeps the capacity
}

// The load has opened its input and begins: only now does a CSV header go out, so that an
// input that cannot be opened leaves the output without a byte.
void DumpWindow::ClearLines() {
  chunk_.Clear();
  if (style_ == LineStyle::kCsv && header_due_) {
    chunk_.Append(kCsvHeader);
    header_due_ = false;
  }
}

void DumpWindow::AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) {
  DecodeRecord(raw, decoded_);
  writer_.Append(decoded_, *formatter, chunk_);
  if (chunk_.Size() >= kChunkSize) Flush();
}

void DumpWindow::SetProgressVisible(bool visible) {
  if (!visible) progress_.Clear();
}

bool DumpWindow::StopRequested() const {
  return stop_requested_ || interrupted.load(std::memory_order_relaxed);
}

}  // namespace tirview::cli
