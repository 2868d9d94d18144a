#pragma once
// Telling whether two names, or a name and an open stream, lead to the same file.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tirview::platform {

/// What sets a file apart from every other on the machine: device and inode, or on Windows the
/// volume's serial number and the file's index on it.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

/// The identity of the file `path` leads to, links followed; none when it cannot be looked at.
std::optional<FileId> FileIdOf(const std::filesystem::path& path);

/// The identity of the regular file standard output writes into; none for anything else (a
/// terminal, a pipe, a device).
std::optional<FileId> StandardOutputFileId();

}  // namespace tirview::platform
