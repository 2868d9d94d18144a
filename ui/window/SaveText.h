#pragma once
// Saving the text area as a text file: code page 1251, CR LF line breaks.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tirview/core/document.h"

namespace tirview::ui {

/// A failed save; what() is the UTF-8 text the user sees.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The bytes of `text` as saved: code page 1251 ('?' for characters it lacks), each line
/// break written as CR LF, nothing added or removed.
QByteArray TextFileBytes(const QString& text);

/// Writes `text` to `path`, creating or replacing it, through platform::SafeSave: an old file
/// survives any failure, a device or a FIFO is written, never replaced.
void SaveTextFile(const QString& path, const QString& text);

/// Writes the whole text of `doc` to `path` as the QString form writes the same text, streamed
/// chunk by chunk: the memory it takes stays the same whatever the size of the text.
void SaveTextFile(const QString& path, const TextDocument& doc);

/// Writes lines `lines` of `doc`, each followed by a line break, as SaveTextFile writes text.
void SaveTextLines(const QString& path, const TextDocument& doc,
                   const std::vector<std::int64_t>& lines);

}  // namespace tirview::ui
