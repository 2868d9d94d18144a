#pragma once
// What the About dialog tells about the running system: its version and its physical memory.

#include <cstdint>
#include <string>
#include <string_view>

namespace tirview::platform {

/// Platform identifier of the Windows 95 family: the build number's low 16 bits count.
inline constexpr std::uint32_t kPlatformWindows95 = 1;
/// Platform identifier of the NT family (also used for Linux): the build number counts whole.
inline constexpr std::uint32_t kPlatformWindowsNT = 2;

/// Version data of the operating system, as the system reports it.
struct OsVersionInfo {
  std::uint32_t PlatformId = 0;
  std::uint32_t MajorVersion = 0;
  std::uint32_t MinorVersion = 0;
  std::uint32_t BuildNumber = 0;
  std::string ServicePack;  // UTF-8; empty when there is none
  std::string Name;         // UTF-8; when not empty it replaces the family's name
  bool UnixKernel = false;  // a Unix kernel's release, whose third number is no build
};

/// The one-line description of `info`: "%s %d.%d", "%s %d.%d (Build %d)" or
/// "%s %d.%d (Build %d: %s)"; for a Unix kernel "%s %d.%d.%d" or "%s %d.%d.%d (%s)".
std::string OsVersionText(const OsVersionInfo& info);

/// Version data of a Unix kernel: name `kernel_name`, major.minor.build from the leading numbers
/// of `release` (missing ones are 0), `pretty_name` (the distribution) as the service-pack text.
OsVersionInfo KernelVersionInfo(std::string_view kernel_name, std::string_view release,
                                std::string_view pretty_name);

/// The running system's version data, read on the first call and kept for the program's life.
const OsVersionInfo& CurrentOsVersionInfo();

/// Total physical memory in bytes, read anew on each call; 0 when it cannot be read.
std::uint64_t TotalPhysicalMemory();

/// `bytes` as whole kilobytes (rounded down) with `separator` between groups of three digits,
/// then " KB"; 0 kilobytes give " KB" alone.
std::string MemorySizeText(std::uint64_t bytes, std::string_view separator);

}  // namespace tirview::platform
