#pragma once
// The loader's window for tirdump: lines go to an output as code page 1251 with CR LF.

#include <atomic>
#include <filesystem>
#include <string>

#include "output.h"
#include "tirview/core/format_settings.h"
#include "tirview/core/loader.h"

namespace tirview::cli {

/// Collects the lines of one load into large chunks for `output`; shows progress on a
/// terminal for large files.
class DumpWindow : public LoadWindow {
 public:
  /// A window loading `input` into `output` with `settings`.
  DumpWindow(std::filesystem::path input, Output& output, FormatSettings settings);

  /// Writes what is left in the chunk.
  void Flush();
  /// Removes the progress line from the terminal, if one is shown.
  void ClearProgress();

  // The window's operations: lines go into the chunk, progress onto a terminal; the text
  // area's and the Stop command's looks have nothing to show here.
  std::filesystem::path OpenFileName() override { return input_; }
  void SetStopEnabled(bool) override {}
  void ClearLines() override;
  void AppendLine(std::string_view line) override;
  void SetLinesVisible(bool) override {}
  void SetProgress(int percent) override { percent_ = percent; }
  void SetProgressVisible(bool visible) override;
  void SetStopRequested(bool requested) override { stop_requested_ = requested; }
  bool StopRequested() const override;
  void ProcessEvents() override;
  const FormatSettings& Settings() const override { return settings_; }

  /// Set from a signal handler: the load stops after the current record.
  static std::atomic<bool> interrupted;

 private:
  std::filesystem::path input_;
  Output& output_;
  FormatSettings settings_;
  std::string chunk_;
  bool ascii_lines_ = false;
  bool show_progress_ = false;
  bool progress_shown_ = false;
  int percent_ = 0;
  int shown_percent_ = -1;
  bool stop_requested_ = false;
};

}  // namespace tirview::cli
