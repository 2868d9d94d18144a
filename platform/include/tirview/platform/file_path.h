#pragma once
// File names as the system holds them (on Windows UTF-16, elsewhere bytes in no promised
// encoding) and as the interface holds them, a QString that gives back exactly those bytes.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace tirview::platform {

/// The name of the file the system calls `bytes` (Unix): UTF-8 decoded, and every byte that
/// is no part of valid UTF-8 kept as a lone surrogate U+DC80..U+DCFF, so FilePath
/// gives `bytes` back where QFile::decodeName would lose them.
QString FileNameFromBytes(QByteArrayView bytes);

/// The path the system knows `name` by: the bytes FileNameFromBytes took it from, UTF-8 for
/// any other character ('?' for a lone surrogate of no byte); on Windows its UTF-16 text.
std::filesystem::path FilePath(const QString& name);

/// The name of `path` as the interface holds it (the inverse of FilePath).
QString FileNameOf(const std::filesystem::path& path);

/// A file named on the command line as `argument` (the bytes the program was given), made
/// absolute against the working folder and with "." and ".." parts taken out.
QString AbsoluteFileName(const std::filesystem::path& argument);

/// The local files a drop of `uri_list` (a text/uri-list, URIs percent-encoded) names, in
/// its order, each with the bytes its URI spells; other addresses are left out.
QStringList FileNamesFromUriList(QByteArrayView uri_list);

}  // namespace tirview::platform
