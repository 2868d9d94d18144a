#include "tirview/platform/watched_name.h"

#include <QFile>

#include "tirview/platform/file_path.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tirview::platform {

// Qt's watcher hands the system the name's UTF-8 (QFile::encodeName): a name of other bytes,
// code page 1251 say, would reach it as the name of a file that is not there, and the file
// could only be polled. A descriptor's entry in /proc leads the system to the very file, and
// a descriptor of O_PATH reads nothing and holds nothing but the file itself.
WatchedName::WatchedName(const std::filesystem::path& path) : name_(FileNameOf(path)) {
#ifdef __linux__
  if (QFile::encodeName(name_).toStdString() == path.native()) return;
  descriptor_ = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  name_ = descriptor_ < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(descriptor_);
#endif
}

WatchedName::~WatchedName() {
#ifdef __linux__
  if (descriptor_ >= 0) ::close(descriptor_);
#endif
}

}  // namespace tirview::platform
