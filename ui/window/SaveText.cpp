#include "window/SaveText.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

#include "tirview/platform/byte_buffer.h"
#include "tirview/platform/file_path.h"
#include "tirview/platform/safe_save.h"
#include "tirview/platform/saved_text.h"

namespace tirview::ui {
namespace {

// Blocks of this size keep the writes few and the memory small.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The system's text for an error, without the trailing spaces, line breaks and full stops
// that would clash with the sentence it is put into.
QString TrimmedSystemText(QString text) {
  while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
    text.chop(1);
  return text;
}

// The texts the user knows for a failed save of `path`.
QString SaveErrorText(const platform::SaveError& error, const QString& path) {
  if (error.kind() == platform::SaveErrorKind::kWriteFailed)
    return QStringLiteral("Ошибка записи потока");
  const QString full = QFileInfo(path).absoluteFilePath();
  // The backslashes before the quotation marks are part of the message as users know it.
  return QStringLiteral("Не могу создать файл \\\"%1\\\". %2")
      .arg(QDir::toNativeSeparators(full), TrimmedSystemText(error.Text()));
}

// The document's text, a block at a time, in the bytes of the saved file.
void WriteDocument(const TextDocument& doc, const platform::ByteWriter& write) {
  platform::SavedTextEncoder encoder;
  platform::ByteBuffer block;
  block.Reserve(2 * kBlockBytes);
  const auto flush = [&] {
    if (block.Size() > 0) write(std::string_view(block.Data(), block.Size()));
    block.Clear();
  };
  doc.ForEachUtf8Chunk([&](std::string_view chunk) {
    encoder.AppendText(chunk, block);
    if (block.Size() >= kBlockBytes) flush();
  });
  flush();
}

}  // namespace

// The safe save's failures keep their code and take the texts the user knows.
void SaveTextFile(const QString& path, const TextDocument& doc) {
  try {
    platform::SafeSave(platform::FilePath(path),
                       [&doc](const platform::ByteWriter& write) { WriteDocument(doc, write); });
  } catch (const platform::SaveError& error) {
    throw IoError(error.code(), SaveErrorText(error, path).toStdString());
  }
}

}  // namespace tirview::ui
