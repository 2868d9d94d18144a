#pragma once
// Paths past Windows' old limit of 260 characters, in the form that needs no manifest.

#include <filesystem>

namespace tirview {

/// `path` as it is to be handed to the system: on Windows, a path that is long (240 characters
/// or more once made absolute) in the extended-length form ("\\?\C:\...", "\\?\UNC\server\..."),
/// which every version takes past 260 characters; anything else, and everything elsewhere,
/// as it is. Short paths keep their usual form, so that reserved names (NUL, CON) stay devices.
std::filesystem::path LongPathForm(const std::filesystem::path& path);

}  // namespace tirview
