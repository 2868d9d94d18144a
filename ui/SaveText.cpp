#include "SaveText.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "tirview/platform/cp1251.h"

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

void SaveTextFile(const QString& path, const QString& text) {
  const QByteArray bytes = TextFileBytes(text);
  QSaveFile file(path);
  // Unbuffered, so a short write (a full disk) shows at the write that failed rather than as
  // a vague commit failure.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    ThrowCannotCreate(path, file.errorString());
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) {
      file.cancelWriting();
      ThrowWriteFailed();
    }
    done += n;
  }
  if (!file.commit()) {
    if (file.error() == QFileDevice::WriteError) ThrowWriteFailed();
    ThrowCannotCreate(path, file.errorString());
  }
}

}  // namespace tirview::ui
