// Loaded into tirdump or tirview with LD_PRELOAD: positional reads meet, from a byte offset on,
// what a failing disk or another program would make of the file.
// - TIRVIEW_READ_FAULT_AT: a bad spot. A read reaching it brings the bytes before it; a read
//   starting there fails with EIO.
// - TIRVIEW_READ_END_AT: the file cut there just now. A read reaching it brings the bytes
//   before it; a read starting there takes a moment, as on a busy disk, and finds nothing.
// - TIRVIEW_READ_SLOW_AT with TIRVIEW_READ_SLOW_WHILE (a path): a disk that crawls for as long
//   as the test wants to watch. A read starting there takes 10 ms for every 64 KiB it asks for
//   while that path exists, and is as fast as ever once the test has removed it: reading the
//   file in larger parts, or on several threads, crawls as slowly for each. Reads at the
//   file's offset (read) crawl alike: Wine reads a Windows program's files so.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

off_t OffsetFrom(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? static_cast<off_t>(std::strtoll(value, nullptr, 10)) : off_t{-1};
}

// A short wait for each read rather than one until released: the viewer reads on the thread
// that paints, which must go on painting the load's progress while it is watched.
void CrawlWhileAsked(off_t offset, size_t size) {
  static const off_t slow_at = OffsetFrom("TIRVIEW_READ_SLOW_AT");
  static const char* const slow_while = std::getenv("TIRVIEW_READ_SLOW_WHILE");
  if (slow_at < 0 || slow_while == nullptr || offset < slow_at) return;
  const auto parts = static_cast<long>(size / 65536 + 1);
  if (::access(slow_while, F_OK) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10 * parts));
}

ssize_t AlteredRead(const char* name, int fd, void* data, size_t size, off_t offset) {
  static const auto real = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, name));
  static const off_t fault_at = OffsetFrom("TIRVIEW_READ_FAULT_AT");
  static const off_t end_at = OffsetFrom("TIRVIEW_READ_END_AT");
  CrawlWhileAsked(offset, size);
  for (const off_t at : {fault_at, end_at}) {
    if (at < 0) continue;
    if (offset >= at) {
      if (at == fault_at) {
        errno = EIO;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return 0;
    }
    if (offset + static_cast<off_t>(size) > at) size = static_cast<size_t>(at - offset);
  }
  return real(fd, data, size, offset);
}

using ReadFunction = ssize_t (*)(int, void*, size_t);

}  // namespace

extern "C" {

ssize_t read(int fd, void* data, size_t size) {
  static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  static const bool crawls = OffsetFrom("TIRVIEW_READ_SLOW_AT") >= 0;
  // A pipe or a socket has no offset (-1) and never crawls.
  if (crawls) CrawlWhileAsked(::lseek(fd, 0, SEEK_CUR), size);
  return real(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  return AlteredRead("pread", fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
  return AlteredRead("pread64", fd, data, size, offset);
}

}  // extern "C"
