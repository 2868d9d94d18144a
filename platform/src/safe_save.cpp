#ifndef _WIN32
// 64-bit file offsets on every POSIX target, 32-bit ones included.
#define _FILE_OFFSET_BITS 64
#endif

#include "tirview/platform/safe_save.h"

#include <QtGlobal>
#include <cerrno>
#include <string>
#include <utility>

#ifdef _WIN32
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QRandomGenerator>
#endif

namespace tirview::platform {

namespace {

int CodeOf(SaveErrorKind kind, int system_error) {
  if (system_error != 0) return IoCodeFromErrno(system_error);
  return kind == SaveErrorKind::kWriteFailed ? io_code::kDeviceError : io_code::kAccessDenied;
}

}  // namespace

SaveError::SaveError(SaveErrorKind kind, int system_error, const QString& text)
    : IoError(CodeOf(kind, system_error), text.toStdString()),
      kind_(kind),
      system_error_(system_error),
      text_(text) {}

SaveError SameAsInputError() {
  return SaveError(SaveErrorKind::kSameAsInput, 0,
                   QStringLiteral("Файл вывода совпадает с входным файлом"));
}

namespace {

namespace fs = std::filesystem;

[[noreturn]] void FailSameAsInput() { throw SameAsInputError(); }

#ifdef _WIN32

[[noreturn]] void Fail(SaveErrorKind kind, const QString& text) { throw SaveError(kind, 0, text); }

// Windows names are UTF-16 and QString carries them whole, so Qt's own safe writing serves.
void SaveTo(const fs::path& path, const std::function<void(const ByteWriter&)>& produce,
            const SafeSaveOptions& options) {
  std::error_code error;
  if (!options.input.empty() && fs::equivalent(path, options.input, error)) FailSameAsInput();
  QSaveFile file(QString::fromStdWString(path.wstring()));
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    Fail(SaveErrorKind::kCannotCreate, file.errorString());
  // An uncommitted QSaveFile drops its temporary file when it goes, whatever `produce` threw.
  produce([&file](std::string_view bytes) {
    while (!bytes.empty()) {
      const qint64 n = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
      if (n <= 0) Fail(SaveErrorKind::kWriteFailed, file.errorString());
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  });
  if (!file.commit())
    Fail(file.error() == QFileDevice::WriteError ? SaveErrorKind::kWriteFailed
                                                 : SaveErrorKind::kCannotCreate,
         file.errorString());
}

#else

// The names of open descriptors (/dev/stdout, /dev/fd/1, /proc/self/fd/1) are links in the
// proc file system.
constexpr decltype(statfs::f_type) kProcSuperMagic = 0x9fa0;

[[noreturn]] void Fail(SaveErrorKind kind, int err) {
  throw SaveError(kind, err, qt_error_string(err));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) static_cast<void>(Close());
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // The errno of a failed close (some file systems report write failures only there), or 0.
  // Linux releases the descriptor even when close reports EINTR, so that is no failure.
  int Close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(SaveErrorKind::kWriteFailed, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Produce(int fd, const std::function<void(const ByteWriter&)>& produce) {
  produce([fd](std::string_view bytes) { WriteAll(fd, bytes); });
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Where the bytes for `path` go, and how.
struct Target {
  fs::path name;            // the path with the links of its last part followed
  bool descriptor = false;  // a name of an open descriptor: its file is written, never replaced
};

// Follows the links of the last part one by one, so that a link is kept and the file it leads
// to replaced, and a link to a file not there yet makes that file. Folders on the way are
// left to the system: the temporary file goes into the same folder by the same road.
Target Resolve(const fs::path& path) {
  Target target{path};
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(target.name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    const fs::path folder = FolderOf(target.name);
    struct statfs fs_info {};
    if (::statfs(folder.c_str(), &fs_info) == 0 && fs_info.f_type == kProcSuperMagic) {
      target.descriptor = true;
      return target;
    }
    std::error_code error;
    const fs::path link = fs::read_symlink(target.name, error);
    if (error) return target;
    target.name = link.is_absolute() ? link : folder / link;
  }
  return target;  // a loop of links: the system names it when the file is opened
}

bool SameFile(const struct stat& target, const fs::path& input) {
  struct stat st {};
  return !input.empty() && ::stat(input.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
         st.st_ino == target.st_ino;
}

// O_NONBLOCK: a FIFO with no reader refuses at once instead of holding the open, and a device
// waiting for its line does not hold it either. Writes then wait as usual. A name of a
// descriptor appends: its file was opened by whoever gave it, maybe to append to it.
int OpenThrough(const fs::path& path, bool descriptor, bool wait_for_reader) {
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (descriptor ? O_APPEND : 0);
  int fd = ::open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO && wait_for_reader) fd = ::open(path.c_str(), flags);
  if (fd < 0) Fail(SaveErrorKind::kCannotCreate, errno);
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int err = errno;
    ::close(fd);
    Fail(SaveErrorKind::kCannotCreate, err);
  }
  return fd;
}

void WriteThrough(int fd, const std::function<void(const ByteWriter&)>& produce) {
  Descriptor file(fd);
  Produce(file.get(), produce);
  if (const int err = file.Close(); err != 0) Fail(SaveErrorKind::kWriteFailed, err);
}

// A name no other file has, beside `name`: its own name (cut short so that the whole stays
// within the system's limit of 255 bytes) with a random ending. Only this process writes it:
// an existing file is given the old file's permissions before any byte goes in.
int CreateTemporary(const fs::path& name, bool private_mode, fs::path& temporary, int& err) {
  const std::string base = name.filename().string().substr(0, 200) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary =
        FolderOf(name) /
        (base + QString::number(QRandomGenerator::global()->generate64(), 36).toStdString());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                          private_mode ? 0600 : 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  err = errno;
  return -1;
}

// Only root, or an owner giving the file to one of its own groups, may set the owner; anyone
// else's file becomes theirs, as any file they make.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not allowed: the writer stays the owner.
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) Fail(SaveErrorKind::kCannotCreate, errno);
}

// Flushing to the disk is not possible everywhere; where it is, a failure means lost bytes.
void SyncToDisk(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
    Fail(SaveErrorKind::kWriteFailed, errno);
}

void Replace(const fs::path& name, const struct stat* old,
             const std::function<void(const ByteWriter&)>& produce) {
  fs::path temporary;
  int err = 0;
  const int fd = CreateTemporary(name, old != nullptr, temporary, err);
  if (fd < 0) {
    // A folder closed to new files may still hold a file open to writing: it is written in
    // place, as a plain write would, though an old file is then lost if the writing fails.
    if (old != nullptr && (err == EACCES || err == EPERM)) {
      const int direct = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (direct < 0) Fail(SaveErrorKind::kCannotCreate, errno);
      return WriteThrough(direct, produce);
    }
    Fail(SaveErrorKind::kCannotCreate, err);
  }
  Descriptor file(fd);
  try {
    if (old != nullptr) KeepOwnerAndMode(file.get(), *old);
    Produce(file.get(), produce);
    SyncToDisk(file.get());
    if (const int closed = file.Close(); closed != 0) Fail(SaveErrorKind::kWriteFailed, closed);
    if (::rename(temporary.c_str(), name.c_str()) != 0) Fail(SaveErrorKind::kCannotCreate, errno);
  } catch (...) {
    if (file.get() >= 0) static_cast<void>(file.Close());
    ::unlink(temporary.c_str());
    throw;
  }
}

void SaveTo(const fs::path& path, const std::function<void(const ByteWriter&)>& produce,
            const SafeSaveOptions& options) {
  const Target target = Resolve(path);
  struct stat st {};
  if (::stat(target.name.c_str(), &st) != 0) {
    if (errno != ENOENT) Fail(SaveErrorKind::kCannotCreate, errno);
    return Replace(target.name, nullptr, produce);
  }
  if (S_ISDIR(st.st_mode)) Fail(SaveErrorKind::kCannotCreate, EISDIR);
  if (SameFile(st, options.input)) FailSameAsInput();
  if (target.descriptor || !S_ISREG(st.st_mode))
    return WriteThrough(OpenThrough(path, target.descriptor, options.wait_for_reader), produce);
  // Replacing a file the writer may not write would undo its protection.
  if (::faccessat(AT_FDCWD, target.name.c_str(), W_OK, AT_EACCESS) != 0)
    Fail(SaveErrorKind::kCannotCreate, errno);
  Replace(target.name, &st, produce);
}

#endif

}  // namespace

void SafeSave(const fs::path& path, const std::function<void(const ByteWriter&)>& produce,
              const SafeSaveOptions& options) {
  SaveTo(path, produce, options);
}

}  // namespace tirview::platform
