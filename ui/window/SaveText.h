#pragma once
// Saving the text area as a text file: code page 1251, CR LF line breaks.

#include <QString>

#include "tirview/core/document.h"

namespace tirview::ui {

/// Writes the whole text of `doc` to `path`, creating or replacing it, through
/// platform::SafeSave: an old file survives any failure, a device or a FIFO is written, never
/// replaced. A failure throws IoError with the text the user sees. Streamed block by block, so the
/// memory it takes stays the same whatever the size of the text.
void SaveTextFile(const QString& path, const TextDocument& doc);

}  // namespace tirview::ui
