#include "window/SaveText.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <string>
#include <string_view>

#include "tirview/core/text.h"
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

// Hands its sink the text to save, a chunk of UTF-8 at a time, '\n' breaking lines.
using Utf8Source = std::function<void(const std::function<void(std::string_view)>& sink)>;

// The text of `source`, a block at a time, in the bytes of the saved file.
void WriteText(const Utf8Source& source, const platform::ByteWriter& write) {
  platform::SavedTextEncoder encoder;
  platform::ByteBuffer block;
  block.Reserve(2 * kBlockBytes);
  const auto flush = [&] {
    if (block.Size() > 0) write(std::string_view(block.Data(), block.Size()));
    block.Clear();
  };
  source([&](std::string_view chunk) {
    encoder.AppendText(chunk, block);
    if (block.Size() >= kBlockBytes) flush();
  });
  flush();
}

// The safe save's failures keep their code and take the texts the user knows.
void SaveText(const QString& path, const Utf8Source& source) {
  try {
    platform::SafeSave(platform::FilePath(path),
                       [&source](const platform::ByteWriter& write) { WriteText(source, write); });
  } catch (const platform::SaveError& error) {
    throw IoError(error.code(), SaveErrorText(error, path).toStdString());
  }
}

}  // namespace

void SaveTextFile(const QString& path, const TextDocument& doc) {
  SaveText(path, [&doc](const auto& sink) { doc.ForEachUtf8Chunk(sink); });
}

void SaveTextLines(const QString& path, const TextDocument& doc,
                   const std::vector<std::int64_t>& lines) {
  SaveText(path, [&doc, &lines](const auto& sink) {
    std::string utf8;
    for (const std::int64_t line : lines) {
      utf8.clear();
      doc.ForEachLine(line, line + 1, [&utf8](std::int64_t, std::u16string_view text) {
        AppendUtf8(text, utf8);
      });
      utf8.push_back('\n');
      sink(utf8);
    }
  });
}

}  // namespace tirview::ui
