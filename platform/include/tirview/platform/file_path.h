#pragma once
// File names as the dialogs give them, turned into the names the system is given.

#include <QString>
#include <filesystem>

namespace tirview::platform {

/// The path the system knows `name` by: on Windows its UTF-16 text, elsewhere the bytes Qt
/// makes of it for any other file.
std::filesystem::path FilePath(const QString& name);

}  // namespace tirview::platform
