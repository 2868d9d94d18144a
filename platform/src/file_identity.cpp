#include "tirview/platform/file_identity.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>

#include "tirview/core/file/long_path.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tirview::platform {
namespace {

#ifdef _WIN32

// The 128-bit id needs no access right on the handle, so it can be read even for a handle
// opened for writing alone (standard output redirected by a shell); the older call, which
// needs the right to read attributes, serves file systems that have no such id.
std::optional<FileId> IdOfHandle(HANDLE handle) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof(id))) {
    FileId out{id.VolumeSerialNumber, 0, 0};
    std::memcpy(&out.index, id.FileId.Identifier, sizeof(out.index));
    std::memcpy(&out.index_high, id.FileId.Identifier + sizeof(out.index), sizeof(out.index_high));
    return out;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, 0};
}

#else

// A device number of 0 is a real one here, so it is moved out of the way of "not known".
FileId IdOfStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev) + 1, static_cast<std::uint64_t>(st.st_ino), 0};
}

#endif

}  // namespace

bool SameFile(const FileId& a, const FileId& b) {
  const bool volumes = a.volume == b.volume || a.volume == 0 || b.volume == 0;
  return volumes && a.index == b.index && a.index_high == b.index_high;
}

bool SameFile(const std::optional<FileId>& a, const std::optional<FileId>& b) {
  return a && b && SameFile(*a, *b);
}

#ifdef _WIN32

// Opened for no access at all, sharing everything, so that no other program's use of the
// file stands in the way; FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
std::optional<FileId> FileIdOf(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(LongPathForm(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileId> id = IdOfHandle(handle);
  CloseHandle(handle);
  return id;
}

std::optional<FileId> StandardOutputFileId() {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return std::nullopt;
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  return IdOfHandle(handle);
}

#else

std::optional<FileId> FileIdOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdOfStat(st);
}

std::optional<FileId> StandardOutputFileId() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdOfStat(st);
}

#endif

}  // namespace tirview::platform
