#ifndef _WIN32
// 64-bit file offsets on every POSIX target, 32-bit ones included.
#define _FILE_OFFSET_BITS 64
#endif

#include "tirview/core/file/buffer_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "tirview/core/file/io_error.h"
#include "tirview/core/file/long_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <mutex>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tirview {
namespace {

// Whole records that fit in 64 KiB: one system read serves this many records.
constexpr std::size_t kReadAheadRecords = 65536 / kRecordSize;

struct FileStatus {
  std::uint64_t length = 0;
  bool regular = false;
};

// What one positional read brought: the bytes that came, and the error that stopped it, if
// one did after them.
struct ReadResult {
  std::size_t got = 0;
  int error = 0;
};

#ifdef _WIN32

// Other programs may go on reading, writing, even renaming the file while it is open (the C
// library's own sharing modes leave out the last). Windows's error codes are the numbering
// the texts are keyed by, a sharing conflict being 32, so they are taken as they come.
int OpenReadOnly(const std::filesystem::path& path) {
  // No name at all is no file, as on every other system; Windows would call it a bad path.
  if (path.empty()) throw IoError(io_code::kFileNotFound);
  const HANDLE handle =
      CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw IoError(static_cast<int>(GetLastError()));
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    throw IoError(io_code::kTooManyOpenFiles);
  }
  return fd;
}

void EndNonBlocking(int) {}

FileStatus StatFile(int fd) {
  struct _stati64 st {};
  if (_fstati64(fd, &st) != 0) ThrowErrno(errno);
  return {static_cast<std::uint64_t>(st.st_size), (st.st_mode & _S_IFMT) == _S_IFREG};
}

// The seek and the read share the descriptor's one file pointer, so reads from several
// threads take turns.
std::mutex read_turn;

ReadResult ReadAt(int fd, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  const std::lock_guard lock(read_turn);
  if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return {0, errno};
  ReadResult result;
  while (result.got < size) {
    const int n = _read(fd, data + result.got, static_cast<unsigned>(size - result.got));
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) break;
    result.got += static_cast<std::size_t>(n);
  }
  return result;
}

int CloseFd(int fd) { return _close(fd) == 0 ? 0 : errno; }

#else

// No lock is taken, so other programs may go on reading and writing the file meanwhile.
// O_NONBLOCK: opening a FIFO would wait for a writer and a device for its line; the open
// returns at once and the file's kind is checked before anything is read. O_NOCTTY: a
// terminal named by mistake does not become the program's controlling terminal.
int OpenReadOnly(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError(IoCodeForPath(errno, path));
  return fd;
}

// Reads from a regular file never wait anyway; the flag is dropped so that they never report
// EAGAIN either.
void EndNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) ThrowErrno(errno);
}

FileStatus StatFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowErrno(errno);
  return {static_cast<std::uint64_t>(st.st_size), S_ISREG(st.st_mode)};
}

// pread keeps no file offset of its own, so a read cut short by a shrinking file leaves
// nothing to put right: the next read starts from the record position again.
ReadResult ReadAt(int fd, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  ReadResult result;
  while (result.got < size) {
    const ssize_t n =
        ::pread(fd, data + result.got, size - result.got, static_cast<off_t>(offset + result.got));
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    if (n == 0) break;
    result.got += static_cast<std::size_t>(n);
  }
  return result;
}

// Linux releases the descriptor even when close reports EINTR, so that is no failure and
// must not be retried (the number may already belong to another file).
int CloseFd(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

#endif

void CloseQuietly(int fd) { static_cast<void>(CloseFd(fd)); }

}  // namespace

// Anything but a regular file (a folder, a FIFO, a socket, a device) is refused as access
// denied, as Windows refuses a folder opened as a file.
BufferFile::BufferFile(const std::filesystem::path& path) : fd_(OpenReadOnly(path)) {
  // The destructor does not run for a constructor that throws, so the descriptor is
  // released here.
  try {
    const FileStatus status = StatFile(fd_);
    if (!status.regular) throw IoError(io_code::kAccessDenied);
    EndNonBlocking(fd_);
    known_size_ = status.length / kRecordSize;
  } catch (...) {
    CloseQuietly(std::exchange(fd_, -1));
    throw;
  }
}

BufferFile::~BufferFile() {
  if (fd_ >= 0) CloseQuietly(fd_);
}

// Asking the system for the length at every record would cost a call a record; asking only at
// the length last seen finds the records appended meanwhile just the same.
RecordCount BufferFile::LengthFrom(RecordCount position) {
  const RecordCount known = KnownSizeInRecords();
  return position < known ? known : SizeInRecords();
}

RecordCount BufferFile::SizeInRecords() {
  RequireOpen();
  known_size_ = StatFile(fd_).length / kRecordSize;
  return RecordCount{known_size_};
}

void BufferFile::Seek(RecordCount position) {
  RequireOpen();
  position_ = position.value;
  buffer_pos_ = buffer_len_ = 0;
}

void BufferFile::ReadRecord(RawRecord& record) {
  RequireOpen();
  if (buffer_pos_ == buffer_len_) Refill();
  std::memcpy(record.bytes.data(), buffer_.data() + buffer_pos_, kRecordSize);
  buffer_pos_ += kRecordSize;
  ++position_;
}

std::span<const RawRecord> BufferFile::ReadRecords(std::size_t most) {
  RequireOpen();
  if (buffer_pos_ == buffer_len_) Refill();
  // A record is its 44 bytes and nothing else: the buffer's bytes are the records.
  static_assert(sizeof(RawRecord) == kRecordSize && alignof(RawRecord) == 1);
  const std::size_t count = std::min(most, (buffer_len_ - buffer_pos_) / kRecordSize);
  const auto* first = reinterpret_cast<const RawRecord*>(buffer_.data() + buffer_pos_);
  buffer_pos_ += count * kRecordSize;
  position_ += count;
  return {first, count};
}

std::size_t BufferFile::ReadRecordsAt(RecordCount position, std::span<RawRecord> records) const {
  RequireOpen();
  // A record is its 44 bytes and nothing else, so the records are read straight into place.
  static_assert(sizeof(RawRecord) == kRecordSize);
  auto* bytes = reinterpret_cast<std::uint8_t*>(records.data());
  const ReadResult read =
      ReadAt(fd_, position.value * kRecordSize, bytes, records.size() * kRecordSize);
  // The bytes of a record cut off by the file's end are left there uncounted.
  const std::size_t count = read.got / kRecordSize;
  if (count == 0 && read.error != 0) ThrowErrno(read.error);
  return count;
}

void BufferFile::Close() {
  if (fd_ < 0) return;
  // The descriptor is gone whatever close reports, so it is forgotten first.
  const int fd = std::exchange(fd_, -1);
  buffer_pos_ = buffer_len_ = 0;
  if (const int err = CloseFd(fd); err != 0) ThrowErrno(err);
}

void BufferFile::RequireOpen() const {
  if (fd_ < 0) throw IoError(io_code::kFileNotOpen);
}

// The size is asked anew so that records appended meanwhile are read ahead too, and reading
// ahead stops at the last whole record, so the incomplete tail is never read. With nothing
// left by that size one record is still asked for: it comes back short and counts as a read
// past the end. Records that came before a failing part of the file are handed out first;
// the failure is met again, and raised, by the read after them.
void BufferFile::Refill() {
  buffer_pos_ = buffer_len_ = 0;
  SizeInRecords();
  const std::uint64_t left = known_size_ > position_ ? known_size_ - position_ : 1;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadAheadRecords));
  if (buffer_.empty()) buffer_.resize(kReadAheadRecords * kRecordSize);
  const ReadResult read = ReadAt(fd_, position_ * kRecordSize, buffer_.data(), count * kRecordSize);
  if (read.got < kRecordSize) {
    if (read.error != 0) ThrowErrno(read.error);
    throw IoError(io_code::kReadPastEnd);
  }
  buffer_len_ = read.got - read.got % kRecordSize;
}

}  // namespace tirview
