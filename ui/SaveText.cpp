#include "SaveText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <string_view>

#include "tirview/platform/cp1251.h"
#include "tirview/platform/safe_save.h"

namespace tirview::ui {
namespace {

// The system's text for an error, without the trailing spaces, line breaks and full stops
// that would clash with the sentence it is put into.
QString TrimmedSystemText(QString text) {
  while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
    text.chop(1);
  return text;
}

[[noreturn]] void ThrowCannotCreate(const QString& path, const QString& reason) {
  const QString full = QFileInfo(path).absoluteFilePath();
  // The backslashes before the quotation marks are part of the message as users know it.
  const QString text = QStringLiteral("Не могу создать файл \\\"%1\\\". %2")
                           .arg(QDir::toNativeSeparators(full), TrimmedSystemText(reason));
  throw SaveError(text.toStdString());
}

[[noreturn]] void ThrowWriteFailed() { throw SaveError("Ошибка записи потока"); }

}  // namespace

QByteArray TextFileBytes(const QString& text) {
  QString crlf = text;
  crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return platform::EncodeCp1251(crlf);
}

// The dialog's name goes to the system as the bytes Qt makes of it for any other file.
void SaveTextFile(const QString& path, const QString& text) {
  const QByteArray bytes = TextFileBytes(text);
#ifdef _WIN32
  const std::filesystem::path target(path.toStdWString());
#else
  const std::filesystem::path target(QFile::encodeName(path).toStdString());
#endif
  try {
    platform::SafeSave(target, [&bytes](const platform::ByteWriter& write) {
      write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
  } catch (const platform::SaveError& error) {
    if (error.kind() == platform::SaveErrorKind::kWriteFailed) ThrowWriteFailed();
    ThrowCannotCreate(path, error.Text());
  }
}

}  // namespace tirview::ui
