#pragma once
// What a drag and drop carries: a file to open, or text to insert.

#include <QString>
#include <QStringList>

class QMimeData;

namespace tirview::ui {

/// The local files among the addresses `data` carries, in the order of their names (as
/// files chosen together in the Open dialog load); empty when there is none.
QStringList DroppedFileNames(const QMimeData* data);

}  // namespace tirview::ui
