#include "window/SaveText.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>

#include "tirview/core/text.h"
#include "tirview/platform/cp1251.h"
#include "tirview/platform/file_name.h"
#include "tirview/platform/safe_save.h"

namespace tirview::ui {
namespace {

using ByteSink = std::function<void(QByteArrayView bytes)>;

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

// Turns text, chunk by chunk, into the bytes of the saved file (code page 1251, each '\n' as
// CR LF) and hands them on in blocks of about kBlockBytes.
class SavedBytesEncoder {
 public:
  explicit SavedBytesEncoder(const ByteSink& sink) : sink_(sink) {
    block_.reserve(2 * kBlockBytes);
  }

  // `text` must not end inside a surrogate pair.
  void Add(QStringView text) {
    while (!text.isEmpty()) {
      qsizetype n = std::min(text.size(), kSliceUnits);
      // A pair stays whole, so each slice encodes on its own.
      if (n < text.size() && text[n - 1].isHighSurrogate()) --n;
      AddSlice(text.first(n));
      text = text.sliced(n);
    }
  }

  // `utf8` must not end inside a character. ASCII is already its code page 1251 bytes.
  void AddUtf8(std::string_view utf8) {
    if (IsAscii(utf8)) {
      AppendWithCrLf(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
      if (block_.size() >= kBlockBytes) {
        sink_(block_);
        block_.truncate(0);
      }
      return;
    }
    Add(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  }

  void Finish() {
    if (!block_.isEmpty()) sink_(block_);
    block_.clear();
  }

 private:
  static constexpr qsizetype kSliceUnits = 32 * 1024;
  static constexpr qsizetype kBlockBytes = 64 * 1024;

  void AddSlice(QStringView slice) {
    // ASCII reads the same in code page 1251: the usual lines need no converter, only
    // narrowing (both loops below are simple enough for the compiler to vectorise).
    char16_t seen = 0;
    for (const QChar c : slice) seen |= c.unicode();
    if (seen < 0x80) {
      narrow_.resize(slice.size());
      char* out = narrow_.data();
      for (const QChar c : slice) *out++ = static_cast<char>(c.unicode());
      AppendWithCrLf(narrow_);
    } else {
      AppendWithCrLf(platform::EncodeCp1251(slice));
    }
    if (block_.size() >= kBlockBytes) {
      sink_(block_);
      block_.truncate(0);
    }
  }

  // Appends code page 1251 `bytes` with each '\n' as CR LF; in code page 1251 the byte 0x0A is
  // only ever the line break.
  void AppendWithCrLf(QByteArrayView bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
      const auto* line_end = static_cast<const char*>(std::memchr(at, '\n', end - at));
      if (!line_end) {
        block_.append(at, end - at);
        break;
      }
      block_.append(at, line_end - at);
      block_.append("\r\n", 2);
      at = line_end + 1;
    }
  }

  const ByteSink& sink_;
  QByteArray block_;
  QByteArray narrow_;
};

// The one way of writing: the blocks `produce` hands go through the shared safe save, and its
// failures become the texts the user knows. The name goes to the system as exactly the bytes
// it was chosen as.
void WriteSavedFile(const QString& path, const std::function<void(const ByteSink&)>& produce) {
  const std::filesystem::path target = platform::FileSystemPath(path);
  try {
    platform::SafeSave(target, [&produce](const platform::ByteWriter& write) {
      produce([&write](QByteArrayView bytes) {
        write(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
      });
    });
  } catch (const platform::SaveError& error) {
    if (error.kind() == platform::SaveErrorKind::kWriteFailed) ThrowWriteFailed();
    ThrowCannotCreate(path, error.Text());
  }
}

}  // namespace

QByteArray TextFileBytes(const QString& text) {
  QByteArray bytes;
  const ByteSink collect = [&bytes](QByteArrayView block) { bytes.append(block); };
  SavedBytesEncoder encoder(collect);
  encoder.Add(text);
  encoder.Finish();
  return bytes;
}

void SaveTextFile(const QString& path, const QString& text) {
  const QByteArray bytes = TextFileBytes(text);
  WriteSavedFile(path, [&bytes](const ByteSink& write) { write(bytes); });
}

void SaveTextFile(const QString& path, const TextDocument& doc) {
  WriteSavedFile(path, [&doc](const ByteSink& write) {
    SavedBytesEncoder encoder(write);
    doc.ForEachUtf8Chunk([&encoder](std::string_view chunk) { encoder.AddUtf8(chunk); });
    encoder.Finish();
  });
}

}  // namespace tirview::ui
