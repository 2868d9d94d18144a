#include "window/FileDrop.h"

#include <QMimeData>
#include <QUrl>

#include "tirview/platform/file_path.h"
#include "window/FileDialogs.h"

namespace tirview::ui {

// The list's own bytes where there is one: QUrl would decode a name that is not UTF-8 into
// another name.
QStringList DroppedFileNames(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QByteArray uri_list = data->data(QStringLiteral("text/uri-list"));
  QStringList names;
  if (!uri_list.isEmpty()) {
    names = platform::FileNamesFromUriList(uri_list);
  } else {
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) names.append(url.toLocalFile());
  }
  SortFileNames(names);
  return names;
}

}  // namespace tirview::ui
