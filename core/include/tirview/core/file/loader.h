#pragma once
// Loading a buffer file into text lines through the operations of a window.

#include <cstddef>
#include <filesystem>
#include <span>

#include "tirview/core/file/buffer_file.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record_line.h"

namespace tirview {

/// What the loader needs of the main window.
class LoadWindow {
 public:
  virtual ~LoadWindow() = default;
  /// The file name the Open dialog returned.
  virtual std::filesystem::path OpenFileName() = 0;
  /// Enables or disables the Stop command.
  virtual void SetStopEnabled(bool enabled) = 0;
  /// Removes all lines from the text area.
  virtual void ClearLines() = 0;
  /// Appends the line `formatter` makes of `raw` as a line of its own, followed by a line
  /// break. A window renders the line when it needs the text; it may keep the record and
  /// render it later.
  virtual void AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) = 0;
  /// Appends the lines of `records` as AppendRecord appends each.
  virtual void AppendRecords(std::span<const RawRecord> records,
                             const SharedLineFormatter& formatter) {
    for (const RawRecord& raw : records) AppendRecord(raw, formatter);
  }
  /// How many records the loader may take in before it next calls ProcessEvents: a window
  /// that hands over only now and then takes them in as one batch. 1 unless a window says
  /// otherwise, and then ProcessEvents follows every record.
  virtual std::size_t RecordsBeforeEvents() { return 1; }
  /// Shows or hides the text area.
  virtual void SetLinesVisible(bool visible) = 0;
  /// Sets the progress bar's position, 0 to 100.
  virtual void SetProgress(int percent) = 0;
  /// Shows or hides the progress bar.
  virtual void SetProgressVisible(bool visible) = 0;
  /// Sets or clears the stop request.
  virtual void SetStopRequested(bool requested) = 0;
  /// Whether Stop was chosen.
  virtual bool StopRequested() const = 0;
  /// Handles all waiting user-interface events.
  virtual void ProcessEvents() = 0;
  /// The load reached its end or was stopped; `file` is still open, its read position just
  /// past the last record taken. A window that follows the file notes where to go on from.
  virtual void LoadEnded(const BufferFile& file) { static_cast<void>(file); }
  /// The regional settings lines are formatted with.
  virtual const FormatSettings& Settings() const = 0;
};

/// The progress position for `position` of `size` records: 100 × position / size truncated,
/// the product taken in 64 bits; 0 for an empty size, 100 at or past the end.
int LoadProgressPercent(RecordCount position, RecordCount size);

/// Reads the file named by the window record by record into its text area, with progress and
/// stop. On any failure the window is left idle (file closed, Stop disabled, progress hidden,
/// text area shown) and the IoError is rethrown.
void LoadBufferFile(LoadWindow& window);

}  // namespace tirview
