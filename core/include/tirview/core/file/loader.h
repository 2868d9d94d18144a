#pragma once
// Loading a buffer file into text lines through the operations of a window.

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

#include "tirview/core/file/buffer_file.h"
#include "tirview/core/record/record_batches.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record_line.h"

namespace tirview {

/// What the loader needs of the main window.
class LoadWindow {
 public:
  virtual ~LoadWindow() = default;
  /// The file name the Open dialog returned.
  virtual std::filesystem::path OpenFileName() = 0;
  /// The files to load one after another into one text, in order: the one of OpenFileName
  /// unless the window was given several.
  virtual std::vector<std::filesystem::path> OpenFileNames() { return {OpenFileName()}; }
  /// The records from here on come from `path`, file `index` of OpenFileNames (called once
  /// the file is open, after ClearLines for the first file that opened).
  virtual void FileStarting(std::size_t index, const std::filesystem::path& path) {
    static_cast<void>(index);
    static_cast<void>(path);
  }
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
  /// Where whole batches of records may go, read and measured on threads of the window's
  /// own while it goes on answering; none unless a window says otherwise, and then every
  /// record comes by AppendRecord or AppendRecords.
  virtual RecordBatches* Batches() { return nullptr; }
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
  /// The load of the last of OpenFileNames reached its end or was stopped; `file` is still
  /// open, its read position just past the last record taken. A window that follows the file
  /// notes where to go on from. Not called when the load ended before that file.
  virtual void LoadEnded(const BufferFile& file) { static_cast<void>(file); }
  /// The regional settings lines are formatted with.
  virtual const FormatSettings& Settings() const = 0;
};

/// The progress position for `position` of `size` records: 100 × position / size truncated,
/// the product taken in 64 bits; 0 for an empty size, 100 at or past the end.
int LoadProgressPercent(RecordCount position, RecordCount size);

/// Reads the files named by the window record by record into its text area, one after
/// another, with one progress over all of them and one stop for all. On any failure the window
/// is left idle (file closed, Stop disabled, progress hidden, text area shown). A single file's
/// IoError is rethrown; of several, a file that fails is left with the lines read so far and
/// the next one loads, and at the end one IoError names each that failed ("name: text" a
/// line). Running out of memory, or a failure that is not the files', ends the whole load.
void LoadBufferFile(LoadWindow& window);

}  // namespace tirview
