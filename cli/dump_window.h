#pragma once
// The loader's window for tirdump: lines go to an output as code page 1251 with CR LF.

#include <filesystem>

#include "line_style.h"
#include "line_writer.h"
#include "progress.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/file/loader.h"
#include "tirview/core/record/record.h"
#include "tirview/platform/byte_buffer.h"
#include "tirview/platform/safe_save.h"

namespace tirview::cli {

/// Collects the lines of one load into large chunks for `output`, with progress on a
/// terminal; the way tirdump takes small files, one record after another.
class DumpWindow : public LoadWindow {
 public:
  /// A window loading `input` into `output` in `style` with `settings`, showing `progress`;
  /// a CSV header goes first while `header_due`, which it then clears.
  DumpWindow(std::filesystem::path input, const platform::ByteWriter& output,
             FormatSettings settings, LineStyle style, bool& header_due,
             TerminalProgress& progress);

  /// Writes what is left in the chunk.
  void Flush();

  // The window's operations: lines go into the chunk, progress onto a terminal; the text
  // area's and the Stop command's looks have nothing to show here.
  std::filesystem::path OpenFileName() override { return input_; }
  void SetStopEnabled(bool) override {}
  void ClearLines() override;
  void AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) override;
  void SetLinesVisible(bool) override {}
  void SetProgress(int percent) override { percent_ = percent; }
  void SetProgressVisible(bool visible) override;
  void SetStopRequested(bool requested) override { stop_requested_ = requested; }
  bool StopRequested() const override;
  void ProcessEvents() override { progress_.Show(percent_); }
  const FormatSettings& Settings() const override { return settings_; }

 private:
  std::filesystem::path input_;
  const platform::ByteWriter& output_;
  FormatSettings settings_;
  LineStyle style_;
  bool& header_due_;
  TerminalProgress& progress_;
  LineWriter writer_;
  platform::ByteBuffer chunk_;
  // One decoded record serves the whole load, so a record allocates nothing once its
  // strings have grown.
  DecodedRecord decoded_;
  int percent_ = 0;
  bool stop_requested_ = false;
};

}  // namespace tirview::cli
