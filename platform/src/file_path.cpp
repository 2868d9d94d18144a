/*
 * Converts file names between bytes, QString and std::filesystem::path so that, outside Windows,
 * bytes that are not valid UTF-8 survive the round trip. FileNameFromBytes turns such a byte into
 * a lone low surrogate and FilePath turns it back, so both must keep to the same escape range.
 * Paths and dropped URI lists reach QString through the same decoder there, while the Windows
 * branches convert wide names or let QUrl decode.
 */
#include "tirview/platform/file_path.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <system_error>

namespace tirview::platform {
namespace {

// Lone low surrogates stand for the bytes 0x80..0xFF that are no part of valid UTF-8.
constexpr char16_t kByteEscape = 0xDC00;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0.
std::size_t SequenceAt(const unsigned char* at, std::size_t left) {
  const unsigned char b = at[0];
  if (b < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    // The second byte's range narrows for four lead bytes: after E0 and F0 lower values would be
    // overlong, after ED higher ones would be surrogates, and after F4 they would pass U+10FFFF.
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is checked first, so a sequence cut off at the end of the name gives 0 and nothing
  // past it is read.
  if (left < length || at[1] < low || at[1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!IsContinuation(at[k])) return 0;
  return length;
}

}  // namespace

QString FileNameFromBytes(QByteArrayView bytes) {
  QString name;
  name.reserve(bytes.size());
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<std::size_t>(bytes.size());
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = SequenceAt(data + at, size - at);
    if (length == 0) {
      // ASCII never gets here, so the result lies in U+DC80..U+DCFF. Stepping one byte lets the
      // next start a sequence of its own: E2 41 becomes U+DCE2 and then 'A'.
      name += QChar(static_cast<char16_t>(kByteEscape + data[at]));
      ++at;
      continue;
    }
    name +=
        QString::fromUtf8(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length));
    at += length;
  }
  return name;
}

std::filesystem::path FilePath(const QString& name) {
#ifdef _WIN32
  return std::filesystem::path(name.toStdWString());
#else
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(name.size()));
  for (qsizetype k = 0; k < name.size(); ++k) {
    const char16_t c = name[k].unicode();
    // U+DCE9 gives back the byte E9, whereas U+DC41 is outside the range and ends up as '?'.
    const bool escaped = c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF &&
                         (k == 0 || !name[k - 1].isHighSurrogate());
    if (escaped) {
      bytes += static_cast<char>(c - kByteEscape);
      continue;
    }
    // A pair goes over whole; any other lone surrogate becomes '?', as Qt writes it.
    const qsizetype length =
        name[k].isHighSurrogate() && k + 1 < name.size() && name[k + 1].isLowSurrogate() ? 2 : 1;
    bytes += QStringView(name).mid(k, length).toUtf8().toStdString();
    k += length - 1;
  }
  return std::filesystem::path(std::move(bytes));
#endif
}

QString FileNameOf(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.native());
#else
  const std::string& bytes = path.native();
  return FileNameFromBytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
#endif
}

QString AbsoluteFileName(const std::filesystem::path& argument) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
  // Normalizing works on the text alone, so the file need not exist; if no absolute path can be
  // had, the argument itself is normalized.
  return FileNameOf((error ? argument : absolute).lexically_normal());
}

// file:///path and file://localhost/path name local files; the path's percent escapes are
// the name's bytes, whatever their encoding.
QStringList FileNamesFromUriList(QByteArrayView uri_list) {
  QStringList names;
  for (const QByteArray& raw : QByteArray(uri_list.data(), uri_list.size()).split('\n')) {
    const QByteArray uri = raw.trimmed();
    if (uri.isEmpty() || uri.startsWith('#')) continue;
    if (!uri.startsWith("file:")) continue;
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
      // For "///a" the slash is at 2 and the host empty; for "//localhost/a" it is at 11.
      const qsizetype slash = rest.indexOf('/', 2);
      if (slash < 0) continue;
      const QByteArray host = rest.mid(2, slash - 2);
      if (!host.isEmpty() && host != "localhost") continue;
      rest = rest.mid(slash);
    }
    if (!rest.startsWith('/')) continue;
#ifdef _WIN32
    names.append(QUrl::fromEncoded(uri).toLocalFile());
#else
    names.append(FileNameFromBytes(QByteArray::fromPercentEncoding(rest)));
#endif
  }
  return names;
}

}  // namespace tirview::platform
