#ifndef _WIN32
// 64-bit file offsets on every POSIX target, 32-bit ones included.
#define _FILE_OFFSET_BITS 64
#endif

#include "tirview/platform/safe_save.h"

#include <QtGlobal>
#include <cerrno>
#include <string>
#include <utility>

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <optional>

#include "save_temporaries.h"
#include "tirview/core/file/io_error.h"
#include "tirview/core/file/long_path.h"
#include "tirview/platform/file_identity.h"
#include "tirview/program_info.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

namespace tirview::platform {

namespace {

#ifdef _WIN32
// Windows's error codes are the very numbering the texts are keyed by, but for a full disk.
int CodeOfSystemError(int system_error) {
  switch (system_error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return io_code::kDiskFull;
    default:
      return system_error;
  }
}
#else
int CodeOfSystemError(int system_error) { return IoCodeFromErrno(system_error); }
#endif

int CodeOf(SaveErrorKind kind, int system_error) {
  if (system_error != 0) return CodeOfSystemError(system_error);
  return kind == SaveErrorKind::kWriteFailed ? io_code::kDeviceError : io_code::kAccessDenied;
}

}  // namespace

SaveError::SaveError(SaveErrorKind kind, int system_error, const QString& text)
    : IoError(CodeOf(kind, system_error), text.toStdString()),
      kind_(kind),
      system_error_(system_error),
      text_(text) {}

QString TrimmedSystemText(QString text) {
  while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
    text.chop(1);
  return text;
}

SaveError SameAsInputError() {
  return SaveError(SaveErrorKind::kSameAsInput, 0,
                   QStringLiteral("Файл вывода совпадает с входным файлом"));
}

namespace {

namespace fs = std::filesystem;

[[noreturn]] void FailSameAsInput() { throw SameAsInputError(); }

[[noreturn]] void FailCancelled() {
  throw SaveError(SaveErrorKind::kCancelled, 0, QStringLiteral("Сохранение прервано"));
}

bool Cancelled(const SafeSaveOptions& options) {
  return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
}

// The text of a save refused because `folder` takes no temporary file, for the system's
// error `system_error`, told by the program's own text for it, in Russian as the rest. The
// quotation marks are preceded by backslashes, as in the texts of the other failures to
// create a file.
QString NoTemporaryText(const QString& folder, int system_error) {
  return QStringLiteral("Не могу создать временный файл в папке \\\"%1\\\", файл оставлен как "
                        "был. %2")
      .arg(QDir::toNativeSeparators(folder),
           QString::fromStdString(IoErrorText(CodeOf(SaveErrorKind::kNoTemporary, system_error))));
}

// The name of a temporary file for `leaf` that tells a user what it is and whose it is, even
// when the program had no chance to remove it: "report.txt.tirview-1k3x9a.tmp". The leaf is
// cut short so that the whole stays within the systems' limit of 255 characters.
template <typename String>
String TemporaryName(String leaf, quint32 random) {
  leaf.resize(std::min<std::size_t>(leaf.size(), 200));
  const std::string tail = std::string(".") + info::kProgramName + "-" +
                           QString::number(random, 36).toStdString() + ".tmp";
  leaf.append(tail.begin(), tail.end());
  return leaf;
}

#ifdef _WIN32

// The system's own text for a Windows error code, in the system's language.
QString SystemText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  QString text = size != 0 ? QString::fromWCharArray(buffer, static_cast<qsizetype>(size))
                           : QStringLiteral("Error %1").arg(code);
  LocalFree(buffer);
  return text.trimmed();
}

[[noreturn]] void Fail(SaveErrorKind kind, DWORD code) {
  throw SaveError(kind, static_cast<int>(code), SystemText(code));
}

[[noreturn]] void FailLast(SaveErrorKind kind) { Fail(kind, GetLastError()); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (IsOpen()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The error code of a failed close, or 0.
  DWORD Close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return CloseHandle(handle) ? 0 : GetLastError();
  }

 private:
  HANDLE handle_;
};

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr))
      FailLast(SaveErrorKind::kWriteFailed);
    if (written == 0) Fail(SaveErrorKind::kWriteFailed, ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
}

// Hands `produce` a writer onto `file` that ends the save at the next block once it is
// cancelled.
void Produce(HANDLE file, const std::function<void(const ByteWriter&)>& produce,
             const SafeSaveOptions& options) {
  produce([file, &options](std::string_view bytes) {
    if (Cancelled(options)) FailCancelled();
    WriteAll(file, bytes);
  });
  if (Cancelled(options)) FailCancelled();
}

void WriteThrough(Handle& file, const std::function<void(const ByteWriter&)>& produce,
                  const SafeSaveOptions& options) {
  Produce(file.get(), produce, options);
  if (const DWORD err = file.Close(); err != 0) Fail(SaveErrorKind::kWriteFailed, err);
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// A name no other file has, beside `name`, that tells what it is (see TemporaryName).
HANDLE CreateTemporary(const fs::path& name, fs::path& temporary, DWORD& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = FolderOf(name) / TemporaryName(name.filename().wstring(),
                                               QRandomGenerator::global()->generate());
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// ReplaceFileW keeps the old file's attributes, security and creation time; where it cannot
// work (another file system, say), a plain move replaces the file all the same.
void PutInPlace(const fs::path& temporary, const fs::path& name, bool old) {
  if (old && ReplaceFileW(name.c_str(), temporary.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return;
  if (!MoveFileExW(temporary.c_str(), name.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    FailLast(SaveErrorKind::kCannotCreate);
}

// An old file is never written in place, even where the folder refuses the temporary file but
// the file itself could be written: a failure or a cancel half-way would leave neither the old
// text nor the new one.
[[noreturn]] void FailNoTemporary(const fs::path& name, DWORD err) {
  std::wstring folder = fs::absolute(FolderOf(name)).lexically_normal().wstring();
  // Told as the user knows it, without the extended-length prefix of a long path.
  if (folder.rfind(LR"(\\?\UNC\)", 0) == 0)
    folder = LR"(\\)" + folder.substr(8);
  else if (folder.rfind(LR"(\\?\)", 0) == 0)
    folder = folder.substr(4);
  throw SaveError(SaveErrorKind::kNoTemporary, static_cast<int>(err),
                  NoTemporaryText(QString::fromStdWString(folder), static_cast<int>(err)));
}

void Replace(const fs::path& name, bool old,
             const std::function<void(const ByteWriter&)>& produce,
             const SafeSaveOptions& options) {
  fs::path temporary;
  DWORD err = 0;
  Handle file(CreateTemporary(name, temporary, err));
  if (!file.IsOpen()) {
    if (old) FailNoTemporary(name, err);
    Fail(SaveErrorKind::kCannotCreate, err);
  }
  try {
    Produce(file.get(), produce, options);
    if (!FlushFileBuffers(file.get())) FailLast(SaveErrorKind::kWriteFailed);
    // The flush may take long; a cancel meanwhile still keeps the old file.
    if (Cancelled(options)) FailCancelled();
    if (const DWORD closed = file.Close(); closed != 0) Fail(SaveErrorKind::kWriteFailed, closed);
    PutInPlace(temporary, name, old);
  } catch (...) {
    if (file.IsOpen()) static_cast<void>(file.Close());
    DeleteFileW(temporary.c_str());
    throw;
  }
}

// What is there is found out by opening it for writing: a device or a reserved name (NUL,
// CON, COM1) opens as something other than a disk file and is written directly, never
// replaced; a folder, a read-only file or one another program holds refuses, with the
// system's reason.
void SaveTo(const fs::path& given, const std::function<void(const ByteWriter&)>& produce,
            const SafeSaveOptions& options) {
  const fs::path path = LongPathForm(given);
  for (const fs::path& name : options.inputs) {
    if (name.empty()) continue;
    const std::optional<FileId> input = FileIdOf(name);
    if (input && SameFile(FileIdOf(path), input)) FailSameAsInput();
  }
  Handle existing(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!existing.IsOpen()) {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) Fail(SaveErrorKind::kCannotCreate, err);
    return Replace(path, false, produce, options);
  }
  if (GetFileType(existing.get()) != FILE_TYPE_DISK)
    return WriteThrough(existing, produce, options);
  static_cast<void>(existing.Close());
  Replace(path, true, produce, options);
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

// How often a write that waits looks whether the save was cancelled meanwhile.
constexpr int kCancelPollMs = 100;

// Waits until `fd` (non-blocking) takes bytes again, looking for a cancel meanwhile.
void WaitWritable(int fd, const SafeSaveOptions& options) {
  for (;;) {
    if (Cancelled(options)) FailCancelled();
    pollfd ready{fd, POLLOUT, 0};
    const int n = ::poll(&ready, 1, kCancelPollMs);
    if (n > 0) return;  // writable, or an error the next write reports
    if (n < 0 && errno != EINTR) Fail(SaveErrorKind::kWriteFailed, errno);
  }
}

void WriteAll(int fd, std::string_view bytes, const SafeSaveOptions& options) {
  if (Cancelled(options)) FailCancelled();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitWritable(fd, options);
      continue;
    }
    if (n <= 0) Fail(SaveErrorKind::kWriteFailed, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Produce(int fd, const std::function<void(const ByteWriter&)>& produce,
             const SafeSaveOptions& options) {
  produce([fd, &options](std::string_view bytes) { WriteAll(fd, bytes, options); });
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Where the bytes for `path` go, and how.
struct Target {
  fs::path name;            // the path with the links of its last part followed
  bool descriptor = false;  // a name of an open descriptor: its file is written, never replaced
};

// The kernel's rule for links in shared folders (fs.protected_symlinks), which it cannot
// apply to links the save follows itself: in a sticky folder that anyone may write in, a link
// is followed only when it belongs to the user or to the folder's owner. Another user's link
// there may lead to any file of the user's.
void RefuseSharedFoldersLink(const fs::path& link, const struct stat& link_st,
                             const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return;  // the open that follows tells why
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  if (!shared || link_st.st_uid == ::geteuid() || link_st.st_uid == st.st_uid) return;
  throw SaveError(
      SaveErrorKind::kUnsafeLink, EACCES,
      QStringLiteral("Не могу сохранить по ссылке \\\"%1\\\": её оставил другой пользователь "
                     "в общей папке")
          .arg(QString::fromStdString(fs::absolute(link).lexically_normal().string())));
}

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
    RefuseSharedFoldersLink(target.name, st, folder);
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
// waiting for its line does not hold it either. Writes then wait as usual, or, for a save
// that can be cancelled, in short waits that look for the cancel. A name of a descriptor
// appends: its file was opened by whoever gave it, maybe to append to it.
int OpenThrough(const fs::path& path, bool descriptor, const SafeSaveOptions& options) {
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (descriptor ? O_APPEND : 0);
  int fd = ::open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO && options.wait_for_reader) fd = ::open(path.c_str(), flags);
  if (fd < 0) Fail(SaveErrorKind::kCannotCreate, errno);
  // The descriptor of another's file is left blocking: its other users may expect that.
  if (options.cancel != nullptr && !descriptor) return fd;
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int err = errno;
    ::close(fd);
    Fail(SaveErrorKind::kCannotCreate, err);
  }
  return fd;
}

void WriteThrough(int fd, const std::function<void(const ByteWriter&)>& produce,
                  const SafeSaveOptions& options) {
  Descriptor file(fd);
  Produce(file.get(), produce, options);
  if (const int err = file.Close(); err != 0) Fail(SaveErrorKind::kWriteFailed, err);
}

// The folder held open: the temporary file is made, put in place and removed through it, so a
// folder renamed meanwhile takes the file with it and nothing is left under its old name.
// O_PATH: a folder the user may search and write but not list opens too.
int OpenFolder(const fs::path& name) {
#ifdef O_PATH
  constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  const int fd = ::open(FolderOf(name).c_str(), kFolderFlags);
  if (fd < 0) Fail(SaveErrorKind::kCannotCreate, errno);
  return fd;
}

// A name no other file has, beside `leaf`, that tells what it is: the target's own name (cut
// short so that the whole stays within the system's limit of 255 bytes), the program's name
// with a random part, and ".tmp". Only this process writes it: an existing file is given the
// old file's permissions before any byte goes in.
int CreateTemporary(int folder, const std::string& leaf, bool private_mode,
                    detail::KnownTemporary& known, std::string& temporary, int& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(leaf, QRandomGenerator::global()->generate());
    known.Name(temporary);
    const int fd = ::openat(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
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

// An old file is never written in place, even where the folder refuses the temporary file but
// the file itself could be written: a failure or a cancel half-way (a full disk, a lost
// connection, the program ended) would leave neither the old text nor the new one.
[[noreturn]] void FailNoTemporary(const fs::path& name, int err) {
  const fs::path folder = fs::absolute(FolderOf(name)).lexically_normal();
  throw SaveError(SaveErrorKind::kNoTemporary, err,
                  NoTemporaryText(QString::fromStdString(folder.string()), err));
}

void Replace(const fs::path& name, const struct stat* old,
             const std::function<void(const ByteWriter&)>& produce,
             const SafeSaveOptions& options) {
  const Descriptor folder(OpenFolder(name));
  const std::string leaf = name.filename().string();
  std::string temporary;
  int err = 0;
  detail::KnownTemporary known(folder.get());
  const int fd = CreateTemporary(folder.get(), leaf, old != nullptr, known, temporary, err);
  if (fd < 0) {
    if (old != nullptr) FailNoTemporary(name, err);
    Fail(SaveErrorKind::kCannotCreate, err);
  }
  Descriptor file(fd);
  try {
    if (old != nullptr) KeepOwnerAndMode(file.get(), *old);
    Produce(file.get(), produce, options);
    SyncToDisk(file.get());
    if (const int closed = file.Close(); closed != 0) Fail(SaveErrorKind::kWriteFailed, closed);
    // The flush may take long; a cancel meanwhile still keeps the old file.
    if (Cancelled(options)) FailCancelled();
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), leaf.c_str()) != 0)
      Fail(SaveErrorKind::kCannotCreate, errno);
  } catch (...) {
    if (file.get() >= 0) static_cast<void>(file.Close());
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    throw;
  }
}

void SaveTo(const fs::path& path, const std::function<void(const ByteWriter&)>& produce,
            const SafeSaveOptions& options) {
  const Target target = Resolve(path);
  struct stat st {};
  if (::stat(target.name.c_str(), &st) != 0) {
    if (errno != ENOENT) Fail(SaveErrorKind::kCannotCreate, errno);
    return Replace(target.name, nullptr, produce, options);
  }
  if (S_ISDIR(st.st_mode)) Fail(SaveErrorKind::kCannotCreate, EISDIR);
  for (const fs::path& input : options.inputs)
    if (SameFile(st, input)) FailSameAsInput();
  if (target.descriptor || !S_ISREG(st.st_mode))
    return WriteThrough(OpenThrough(path, target.descriptor, options), produce, options);
  // Replacing a file the writer may not write would undo its protection.
  if (::faccessat(AT_FDCWD, target.name.c_str(), W_OK, AT_EACCESS) != 0)
    Fail(SaveErrorKind::kCannotCreate, errno);
  Replace(target.name, &st, produce, options);
}

#endif

}  // namespace

#ifdef _WIN32
// Windows tells a missing folder from a missing file itself.
int SaveErrorIoCode(const SaveError& error, const fs::path&) { return error.code(); }
#else
int SaveErrorIoCode(const SaveError& error, const fs::path& path) {
  return IoCodeForPath(error.system_error(), path);
}
#endif

void SafeSave(const fs::path& path, const std::function<void(const ByteWriter&)>& produce,
              const SafeSaveOptions& options) {
  SaveTo(path, produce, options);
}

}  // namespace tirview::platform
