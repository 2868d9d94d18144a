#include "window/FileDrop.h"

#include <QMimeData>
#include <QUrl>

namespace tirview::ui {

QString DroppedFileName(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace tirview::ui
