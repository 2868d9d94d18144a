#pragma once
// Saving the text area as a text file: code page 1251, CR LF line breaks.

#include <QString>
#include <stdexcept>

#include "tirview/core/document.h"

namespace tirview::ui {

/// A failed save; what() is the UTF-8 text the user sees.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Writes the whole text of `doc` to `path`, creating or replacing it, through
/// platform::SafeSave: an old file survives any failure, a device or a FIFO is written, never
/// replaced. Streamed block by block, so the memory it takes stays the same whatever the size
/// of the text.
void SaveTextFile(const QString& path, const TextDocument& doc);

}  // namespace tirview::ui
