#include "tirview/platform/system_info.h"

#include <QString>
#include <charconv>
#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>
#include <unistd.h>
#include <QSysInfo>
#endif

namespace tirview::platform {
namespace {

// Version numbers are printed the way "%d" prints the system's unsigned words.
std::string SignedText(std::uint32_t value) {
  return std::to_string(static_cast<std::int32_t>(value));
}

std::string FamilyName(std::uint32_t platform_id) {
  switch (platform_id) {
    case kPlatformWindows95:
      return "Windows 95";
    case kPlatformWindowsNT:
      return "Windows NT";
    default:
      return "Windows";
  }
}

// Reads the decimal number at the front of `text` and moves past it and one '.' after it;
// a missing or oversized number reads as 0.
std::uint32_t TakeVersionNumber(std::string_view& text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{}) value = 0;
  std::size_t used = static_cast<std::size_t>(stop - text.data());
  // An oversized number still ends where its digits end.
  while (used < text.size() && text[used] >= '0' && text[used] <= '9') ++used;
  if (used == 0) {
    text = {};  // no number here: the rest of the release is not a version
    return 0;
  }
  if (used < text.size() && text[used] == '.') {
    text.remove_prefix(used + 1);
  } else {
    text = {};
  }
  return value;
}

#ifdef _WIN32

std::string Utf8FromWide(const wchar_t* text) {
  return QString::fromWCharArray(text).toStdString();
}

// RtlGetVersion tells the truth on every Windows; GetVersionExW may be shimmed to an older one.
OsVersionInfo ReadOsVersionInfo() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const FARPROC address = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  bool read = false;
  // The detour through a plain function type tells the compiler the signature change is meant.
  if (address)
    read = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(address))(&version) == 0;
  if (!read) read = GetVersionExW(&version) != 0;
  OsVersionInfo info;
  if (!read) return info;
  info.PlatformId = version.dwPlatformId;
  info.MajorVersion = version.dwMajorVersion;
  info.MinorVersion = version.dwMinorVersion;
  info.BuildNumber = version.dwBuildNumber;
  info.ServicePack = Utf8FromWide(version.szCSDVersion);
  return info;
}

#else

// The kernel names itself and its release; the distribution's pretty name stands in for the
// service-pack text.
OsVersionInfo ReadOsVersionInfo() {
  utsname names{};
  if (uname(&names) != 0) return KernelVersionInfo("Linux", "", "");
  std::string pretty;
  if (QSysInfo::productType() != QLatin1String("unknown"))
    pretty = QSysInfo::prettyProductName().toStdString();
  return KernelVersionInfo(names.sysname, names.release, pretty);
}

#endif

}  // namespace

std::string OsVersionText(const OsVersionInfo& info) {
  const std::string name = info.Name.empty() ? FamilyName(info.PlatformId) : info.Name;
  std::string text =
      name + ' ' + SignedText(info.MajorVersion) + '.' + SignedText(info.MinorVersion);
  // A kernel's release has no build number: "(Build 0)" would say nothing. Its three numbers
  // and the distribution's name tell what runs.
  if (info.UnixKernel) {
    text += '.' + SignedText(info.BuildNumber);
    return info.ServicePack.empty() ? text : text + " (" + info.ServicePack + ')';
  }
  if (info.PlatformId != kPlatformWindows95 && info.PlatformId != kPlatformWindowsNT) return text;
  const std::uint32_t build =
      info.PlatformId == kPlatformWindows95 ? (info.BuildNumber & 0xFFFFu) : info.BuildNumber;
  text += " (Build " + SignedText(build);
  if (!info.ServicePack.empty()) text += ": " + info.ServicePack;
  return text + ')';
}

OsVersionInfo KernelVersionInfo(std::string_view kernel_name, std::string_view release,
                                std::string_view pretty_name) {
  OsVersionInfo info;
  info.PlatformId = kPlatformWindowsNT;
  info.UnixKernel = true;
  info.Name = kernel_name;
  info.MajorVersion = TakeVersionNumber(release);
  info.MinorVersion = TakeVersionNumber(release);
  info.BuildNumber = TakeVersionNumber(release);
  info.ServicePack = pretty_name;
  return info;
}

const OsVersionInfo& CurrentOsVersionInfo() {
  static const OsVersionInfo info = ReadOsVersionInfo();
  return info;
}

std::uint64_t TotalPhysicalMemory() {
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
#endif
}

std::string MemorySizeText(std::uint64_t bytes, std::string_view separator) {
  std::uint64_t kilobytes = bytes >> 10;
  std::string digits;
  // Digits are produced from the right, so a separator goes in after every third one.
  for (int count = 0; kilobytes != 0; ++count, kilobytes /= 10) {
    if (count != 0 && count % 3 == 0) digits.insert(0, separator);
    digits.insert(digits.begin(), static_cast<char>('0' + kilobytes % 10));
  }
  return digits + " KB";
}

}  // namespace tirview::platform
