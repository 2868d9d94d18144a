#include "output.h"

#include <unistd.h>

#include <QFileInfo>
#include <QString>
#include <cerrno>

#include "tirview/core/io_error.h"

namespace tirview::cli {

Output::Output(const std::string& path) : name_(path.empty() ? "stdout" : path) {
  if (path.empty()) return;
  const QString qpath = QString::fromStdString(path);
  // QSaveFile refuses a directory without telling the system's reason; give the one a plain
  // open would give.
  if (QFileInfo(qpath).isDir()) Fail(IoCodeFromErrno(EISDIR));
  file_ = std::make_unique<QSaveFile>(qpath);
  errno = 0;
  // Unbuffered: the bytes go straight to the descriptor written below.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    const int err = errno != 0 ? errno : EACCES;
    // Creating a file, a missing entry can only be a missing folder on the way.
    Fail(err == ENOENT ? io_code::kPathNotFound : IoCodeFromErrno(err));
  }
  fd_ = file_->handle();
}

Output::~Output() { Cancel(); }

void Output::Write(const char* data, std::size_t size) {
  // Written through the descriptor itself, so errno tells exactly why a write failed.
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(IoCodeFromErrno(n < 0 ? errno : EIO));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Output::Commit() {
  if (!file_) return;
  errno = 0;
  if (!file_->commit()) {
    const int err = errno != 0 ? errno : EIO;
    file_.reset();
    Fail(IoCodeFromErrno(err));
  }
  file_.reset();
}

void Output::Cancel() {
  if (!file_) return;
  file_->cancelWriting();
  file_.reset();  // closing an uncommitted QSaveFile removes its temporary file
}

void Output::Fail(int code) {
  failed_ = true;
  throw IoError(code);
}

}  // namespace tirview::cli
