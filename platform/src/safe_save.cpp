#ifndef _WIN32
// 64-bit file offsets on every POSIX target, 32-bit ones included.
#define _FILE_OFFSET_BITS 64
#endif

#include "tirview/platform/safe_save.h"

#include <QtGlobal>
#include <cerrno>
#include <string>
#include <utility>

#include <QRandomGenerator>
#include <algorithm>
#include <optional>

#include "tirview/core/file/io_error.h"
#include "tirview/platform/file_identity.h"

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

// A name no other file has, beside `name`: its own name, cut short, with a random ending.
HANDLE CreateTemporary(const fs::path& name, fs::path& temporary, DWORD& err) {
  const std::wstring base = name.filename().wstring().substr(0, 200) + L".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary =
        FolderOf(name) /
        (base + QString::number(QRandomGenerator::global()->generate64(), 36).toStdWString());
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

void Replace(const fs::path& name, bool old,
             const std::function<void(const ByteWriter&)>& produce,
             const SafeSaveOptions& options) {
  fs::path temporary;
  DWORD err = 0;
  Handle file(CreateTemporary(name, temporary, err));
  if (!file.IsOpen()) {
    // A folder closed to new files may still hold a file open to writing: it is written in
    // place, though an old file is then lost if the writing fails.
    if (!old || err != ERROR_ACCESS_DENIED) Fail(SaveErrorKind::kCannotCreate, err);
    Handle direct(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!direct.IsOpen()) FailLast(SaveErrorKind::kCannotCreate);
    return WriteThrough(direct, produce, options);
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
void SaveTo(const fs::path& path, const std::function<void(const ByteWriter&)>& produce,
            const SafeSaveOptions& options) {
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
             const std::function<void(const ByteWriter&)>& produce,
             const SafeSaveOptions& options) {
  fs::path temporary;
  int err = 0;
  const int fd = CreateTemporary(name, old != nullptr, temporary, err);
  if (fd < 0) {
    // A folder closed to new files may still hold a file open to writing: it is written in
    // place, as a plain write would, though an old file is then lost if the writing fails.
    if (old != nullptr && (err == EACCES || err == EPERM)) {
      const int direct = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (direct < 0) Fail(SaveErrorKind::kCannotCreate, errno);
      return WriteThrough(direct, produce, options);
    }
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
