#pragma once
// Saving the text area as a text file: code page 1251, CR LF line breaks.

#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <vector>

#include "tirview/core/document/document.h"
#include "tirview/core/document/text_snapshot.h"
#include "tirview/core/record/format_settings.h"

namespace tirview::ui {

/// A save that was cancelled: nothing to tell the user, the old file is as it was.
class SaveCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "save cancelled"; }
};

/// What a save writes of the text: the text itself, or CSV rows of its lines in record form.
enum class SaveFormat { kText, kCsv };

/// What a save of a snapshot is given besides the text; every part may be left out.
struct SaveControl {
  /// The buffer files the text was loaded from: the save refuses to replace them.
  std::vector<std::filesystem::path> inputs;
  /// Turned true by another thread, it ends the save with SaveCancelled.
  const std::atomic<bool>* cancel = nullptr;
  /// Counted up, line by line as they are written, for another thread to show.
  std::atomic<std::int64_t>* lines_written = nullptr;
  /// The text, or the header and the CSV row of each line in record form (typed lines read
  /// with `settings`), the lines of another form left out and counted into `left_out`.
  SaveFormat format = SaveFormat::kText;
  FormatSettings settings;
  std::int64_t* left_out = nullptr;
};

/// Writes the whole text of `doc` to `path`, creating or replacing it, through
/// platform::SafeSave: an old file survives any failure, a device or a FIFO is written, never
/// replaced. A failure throws IoError with the text the user sees. Streamed part by part, so
/// the memory it takes stays the same whatever the size of the text.
void SaveTextFile(const QString& path, const TextDocument& doc);

/// Writes `text` to `path` as SaveTextFile does, its lines formatted on several threads and
/// written strictly in order; it may itself run on any thread. Throws IoError, or
/// SaveCancelled when `control.cancel` turned true.
void SaveSnapshot(const QString& path, const TextSnapshot& text, const SaveControl& control);

/// Writes lines `lines` of `doc`, each followed by a line break, with SaveTextFile's bytes and
/// safety; `inputs`, the buffer files the text was loaded from, are never replaced.
void SaveTextLines(const QString& path, const TextDocument& doc,
                   const std::vector<std::int64_t>& lines,
                   const std::vector<std::filesystem::path>& inputs);

}  // namespace tirview::ui
