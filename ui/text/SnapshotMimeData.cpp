#include "text/SnapshotMimeData.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <utility>

namespace tirview::ui {
namespace {

const QString& PlainText() {
  static const QString type = QStringLiteral("text/plain");
  return type;
}

}  // namespace

SnapshotMimeData::SnapshotMimeData(TextSnapshot snapshot) : snapshot_(std::move(snapshot)) {}

QStringList SnapshotMimeData::formats() const { return {PlainText()}; }

bool SnapshotMimeData::hasFormat(const QString& mime_type) const {
  return mime_type == PlainText();
}

QVariant SnapshotMimeData::retrieveData(const QString& mime_type, QMetaType type) const {
  if (mime_type != PlainText()) return {};
  // Another program gets bytes (UTF-8 for text/plain): made straight from the record lines,
  // with no UTF-16 step; this program's own paste gets a string.
  if (type.id() == QMetaType::QByteArray) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(snapshot_.CharacterCount()));
    snapshot_.ForEachUtf8Chunk([&bytes](std::string_view chunk) {
      bytes.append(chunk.data(), static_cast<qsizetype>(chunk.size()));
    });
    return bytes;
  }
  QString text;
  text.reserve(static_cast<qsizetype>(snapshot_.CharacterCount()));
  snapshot_.ForEachChunk([&text](std::u16string_view chunk) {
    text.append(QStringView(chunk.data(), static_cast<qsizetype>(chunk.size())));
  });
  return text;
}

}  // namespace tirview::ui
