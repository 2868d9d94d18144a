#pragma once
// What a drag and drop carries: a file to open, or text to insert.

#include <QString>

class QMimeData;

namespace tirview::ui {

/// The first local file among the addresses `data` carries, or an empty string.
QString DroppedFileName(const QMimeData* data);

}  // namespace tirview::ui
