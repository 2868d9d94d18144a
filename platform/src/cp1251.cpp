#include "tirview/platform/cp1251.h"

#include <QString>
#include <QStringEncoder>
#include <optional>

#include "tirview/core/text.h"

namespace tirview::platform {
namespace {

// The converter is looked up once per thread. It keeps no state between texts, so a lone
// surrogate ending one text fails that text instead of swallowing the start of the next. Once
// it has failed it reports failure for every later text (resetState() does not mend that), so
// it is then replaced, in place: a moved encoder no longer reports what it cannot write.
QByteArray Encode(QStringView text, bool& failed) {
  thread_local std::optional<QStringEncoder> encoder;
  if (!encoder) encoder.emplace("windows-1251", QStringConverter::Flag::Stateless);
  QByteArray out = encoder->encode(text);
  failed = encoder->hasError();
  if (failed) encoder.emplace("windows-1251", QStringConverter::Flag::Stateless);
  return out;
}

qsizetype CodePointLength(QStringView text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The converter marks every character it cannot write with the same byte 0x1A that a genuine
// U+001A becomes, so the text is redone one code point at a time to tell the two apart.
QByteArray EncodeEachCodePoint(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = CodePointLength(text, i);
    bool failed = false;
    const QByteArray one = Encode(text.mid(i, n), failed);
    if (failed || one.size() != 1)
      out.append('?');
    else
      out.append(one);
    i += n;
  }
  return out;
}

QByteArray EncodeUtf8(std::string_view text) {
  return EncodeCp1251(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

QByteArray EncodeCp1251(QStringView text) {
  bool failed = false;
  QByteArray out = Encode(text, failed);
  return failed ? EncodeEachCodePoint(text) : out;
}

void AppendUtf8AsCp1251(std::string_view text, QByteArray& out) {
  if (IsAscii(text)) {
    out.append(text.data(), static_cast<qsizetype>(text.size()));
    return;
  }
  out.append(EncodeUtf8(text));
}

void AppendUtf8AsCp1251(std::string_view text, std::string& out) {
  // Copied first and checked in the copy: the text has mostly just been built by small
  // stores, which wide loads would have to wait for, while the copy is a few wide stores.
  const std::size_t start = out.size();
  out.append(text);
  if (IsAscii(std::string_view(out).substr(start))) return;
  out.resize(start);
  const QByteArray bytes = EncodeUtf8(text);
  out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace tirview::platform
