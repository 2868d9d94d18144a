#include "window/FileDrop.h"

#include <QMimeData>
#include <QUrl>

#include "tirview/platform/file_path.h"

namespace tirview::ui {

// The list's own bytes where there is one: QUrl would decode a name that is not UTF-8 into
// another name.
QString DroppedFileName(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QByteArray uri_list = data->data(QStringLiteral("text/uri-list"));
  if (!uri_list.isEmpty()) return platform::FileNameFromUriList(uri_list);
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace tirview::ui
