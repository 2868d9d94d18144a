// Loaded into tirdump with LD_PRELOAD: positional reads meet, from a byte offset on, what a
// failing disk or another program would make of the file.
// - TIRVIEW_READ_FAULT_AT: a bad spot. A read reaching it brings the bytes before it; a read
//   starting there fails with EIO.
// - TIRVIEW_READ_END_AT: the file cut there just now. A read reaching it brings the bytes
//   before it; a read starting there takes a moment, as on a busy disk, and finds nothing.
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

ssize_t AlteredRead(const char* name, int fd, void* data, size_t size, off_t offset) {
  static const auto real = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, name));
  static const off_t fault_at = OffsetFrom("TIRVIEW_READ_FAULT_AT");
  static const off_t end_at = OffsetFrom("TIRVIEW_READ_END_AT");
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

}  // namespace

extern "C" {

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  return AlteredRead("pread", fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
  return AlteredRead("pread64", fd, data, size, offset);
}

}  // extern "C"
