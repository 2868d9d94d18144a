#pragma once
// Telling whether two names, or a name and an open stream, lead to the same file.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tirview::platform {

/// What sets a file apart from every other on the machine: device and inode, or on Windows the
/// volume's serial number and the file's 128-bit id on it.
struct FileId {
  std::uint64_t volume = 0;  // 0: not known
  std::uint64_t index = 0;
  std::uint64_t index_high = 0;
};

/// Whether `a` and `b` are the same file. A volume that could not be read (Wine cannot tell
/// it for a handle it inherited from a Unix descriptor) is taken to be the other's.
bool SameFile(const FileId& a, const FileId& b);

/// The same for identities that may be missing: never the same when one is.
bool SameFile(const std::optional<FileId>& a, const std::optional<FileId>& b);

/// The identity of the file `path` leads to, links followed; none when it cannot be looked at.
std::optional<FileId> FileIdOf(const std::filesystem::path& path);

/// The identity of the regular file standard output writes into; none for anything else (a
/// terminal, a pipe, a device).
std::optional<FileId> StandardOutputFileId();

}  // namespace tirview::platform
