#include "tirview/platform/file_path.h"

#include <QFile>

namespace tirview::platform {

std::filesystem::path FilePath(const QString& name) {
#ifdef _WIN32
  return std::filesystem::path(name.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

}  // namespace tirview::platform
