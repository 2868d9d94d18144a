/*
 * Helpers that put a text area into a known state and read it back, and that make record bytes and
 * the text expected of them. SetMarked goes through SetText, and MarkedText through PlainText, so
 * a state written as one marked string can be compared with another. MakeRecords strings together
 * MakeRecord's fixed-size records, whose bytes WriteFile can put on disk and ExpectedText can turn
 * into lines.
 */
#include "test_support.h"

#include <QFile>
#include <QLocale>

#include "shared/ErrorDisplay.h"
#include "text/TextArea.h"
#include "expected_lines.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"
#include "tirview/platform/regional_settings.h"

namespace tirview::ui::testing {

// An edit of the document itself, which the text area follows as it follows any; the caret
// put at the start then brings the view along at once.
void SetText(TextArea& area, const QString& text) {
  const QString plain = WithPlainLineBreaks(text);
  TextDocument& doc = area.Document();
  doc.Replace({{0, 0}, doc.End()},
              std::u16string_view(reinterpret_cast<const char16_t*>(plain.utf16()),
                                  static_cast<std::size_t>(plain.size())));
  area.Select({0, 0}, {0, 0});
}

QString PlainText(const TextArea& area) {
  const TextDocument& doc = area.Document();
  const std::u16string text = doc.Text({{0, 0}, doc.End()});
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// `marked` must contain '|'; without '[' the anchor falls on the caret and nothing is selected.
void SetMarked(TextArea& area, QString marked) {
  const qsizetype anchor_mark = marked.indexOf('[');
  if (anchor_mark >= 0) marked.remove(anchor_mark, 1);
  const qsizetype caret = marked.indexOf('|');
  marked.remove(caret, 1);
  // '[' is already gone when the caret is found, so only an anchor after the caret still counts
  // the removed '|'. "a|bc[d" has '[' at 4 and '|' at 1, giving "abcd" with anchor 3 and caret 1.
  const qsizetype anchor = anchor_mark < 0       ? caret
                           : anchor_mark > caret ? anchor_mark - 1
                                                 : anchor_mark;
  SetText(area, marked);
  const TextDocument& doc = area.Document();
  area.Select(doc.PositionOf(anchor), doc.PositionOf(caret));
}

QString MarkedText(const TextArea& area) {
  QString text = PlainText(area);
  const TextDocument& doc = area.Document();
  const qsizetype caret = doc.OffsetOf(area.CaretState().position);
  const qsizetype anchor = doc.OffsetOf(area.CaretState().anchor);
  // The later mark goes in first, so that the earlier offset still holds: anchor 1 and caret 3 in
  // "abcd" give "abc|d", then "a[bc|d".
  if (anchor > caret) text.insert(anchor, '[');
  text.insert(caret, '|');
  if (anchor < caret) text.insert(anchor, '[');
  return text;
}

std::string MakeRecord(const std::string& code, const std::string& number, std::int32_t start,
                       std::int32_t end) {
  RawRecord raw;
  WriteDigits(raw, kCodeOffset, kCodePositions, code);
  WriteDigits(raw, kNumberOffset, kNumberPositions, number);
  WriteTimeStamp(raw, kEndStampOffset, end);
  WriteTimeStamp(raw, kStartStampOffset, start);
  // The explicit length keeps zero bytes in the string.
  return std::string(reinterpret_cast<const char*>(raw.bytes.data()), kRecordSize);
}

std::string MakeRecords(int count) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * kRecordSize);
  const std::int32_t base = 1797595200;  // 2026-12-18 12:00:00 UTC
  for (int i = 0; i < count; ++i) {
    const std::string code = i % 3 == 0 ? "8123456" : "49512";
    // The 64-bit product matters from i = 271182 on, where a 32-bit int would overflow.
    const std::string number = std::to_string(1000000 + std::int64_t{i} * 7919);  // up to 10 digits
    bytes += MakeRecord(code, number, base + i * 37, base + i * 37 + i % 600);
  }
  return bytes;
}

// Returns an empty path if the file can't be opened.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QString ExpectedText(const std::string& bytes) {
  QString text;
  tirview::testing::ForEachExpectedLine(
      bytes, platform::ReadRegionalSettings(), [&text](std::string_view line) {
        text += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        text += QLatin1Char('\n');
      });
  return text;
}

CapturedErrors::CapturedErrors() {
  // The sink holds `this`, so the object must stay where it was constructed.
  SetErrorSink([this](const QString& text) { texts.push_back(text); });
}

// Runs before `texts` is destroyed; sets an empty sink rather than bringing back an earlier one.
CapturedErrors::~CapturedErrors() { SetErrorSink({}); }

}  // namespace tirview::ui::testing
