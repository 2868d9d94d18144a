#include "tirview/core/loader.h"

#include <memory>
#include <string>

#include "tirview/core/io_error.h"
#include "tirview/core/record.h"
#include "tirview/core/record_line.h"

namespace tirview {
namespace {

// The idle look of the window: Stop disabled, progress hidden, text area shown.
void ShowIdle(LoadWindow& window) {
  window.SetStopEnabled(false);
  window.SetProgressVisible(false);
  window.SetLinesVisible(true);
}

void FinishLoading(LoadWindow& window, BufferFile& file) {
  file.Close();
  ShowIdle(window);
}

// The end test: records appended by another program meanwhile are still found, and a file
// cut short by one is simply at its end.
bool HasNextRecord(BufferFile& file) {
  const RecordCount position = file.PositionInRecords();
  return position < file.LengthFrom(position);
}

// A read past the end after another program cut the file short ends the load as the end
// test would have; any other failure stands.
bool ReadNextRecord(BufferFile& file, RawRecord& raw) {
  try {
    file.ReadRecord(raw);
    return true;
  } catch (const IoError& error) {
    if (error.code() != io_code::kReadPastEnd) throw;
    if (file.PositionInRecords() < file.SizeInRecords()) throw;
    return false;
  }
}

void StartLoading(LoadWindow& window) {
  window.ClearLines();
  window.SetStopRequested(false);
  window.SetProgress(0);
  window.SetProgressVisible(true);
  window.SetLinesVisible(false);
}

// One decoded record and one line buffer serve the whole load, so a record allocates
// nothing once their strings have grown.
void ReadLines(LoadWindow& window, BufferFile& file) {
  // Shared, so a window may render its records again with the settings of this load.
  const auto formatter = std::make_shared<const RecordLineFormatter>(window.Settings());
  StartLoading(window);
  RawRecord raw;
  DecodedRecord decoded;
  std::string line;
  while (HasNextRecord(file)) {
    window.SetProgress(LoadProgressPercent(file.PositionInRecords(), file.KnownSizeInRecords()));
    if (!ReadNextRecord(file, raw)) break;
    DecodeRecord(raw, decoded);
    line.clear();
    formatter->AppendLine(decoded, line);
    window.AppendLine(raw, line, formatter);
    window.ProcessEvents();
    if (window.StopRequested()) break;
  }
  FinishLoading(window, file);
}

}  // namespace

int LoadProgressPercent(RecordCount position, RecordCount size) {
  if (size.value == 0) return 0;
  if (position >= size) return 100;
  return static_cast<int>(100 * position.value / size.value);
}

// Whatever fails, the window is left idle with the lines read so far and the file closed
// (silently, by the destructor) before the error goes on to the caller.
void LoadBufferFile(LoadWindow& window) {
  window.SetStopEnabled(true);
  std::unique_ptr<BufferFile> file;
  try {
    file = std::make_unique<BufferFile>(window.OpenFileName());
    ReadLines(window, *file);
  } catch (...) {
    file.reset();
    ShowIdle(window);
    throw;
  }
}

}  // namespace tirview
