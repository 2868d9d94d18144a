// Loaded into tirdump with LD_PRELOAD: positional reads fail from the byte offset in
// TIRVIEW_READ_FAULT_AT on, as at a bad spot of a disk. A read reaching the spot brings the
// bytes before it; a read starting there fails with EIO.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

off_t FaultAt() {
  static const off_t at = [] {
    const char* value = std::getenv("TIRVIEW_READ_FAULT_AT");
    return value != nullptr ? static_cast<off_t>(std::strtoll(value, nullptr, 10)) : off_t{-1};
  }();
  return at;
}

ssize_t FaultyRead(const char* name, int fd, void* data, size_t size, off_t offset) {
  static const auto real = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, name));
  const off_t at = FaultAt();
  if (at >= 0 && offset >= at) {
    errno = EIO;
    return -1;
  }
  if (at >= 0 && offset + static_cast<off_t>(size) > at) size = static_cast<size_t>(at - offset);
  return real(fd, data, size, offset);
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  return FaultyRead("pread", fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
  return FaultyRead("pread64", fd, data, size, offset);
}

}  // extern "C"
