// The saved file's bytes: the encoder against the plain rule (CR LF for each break, then code
// page 1251 of the whole text).
#include "tirview/platform/saved_text.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <string>

#include "tirview/platform/cp1251.h"

namespace tirview::platform {
namespace {

QByteArray PlainRule(QString text) {
  return EncodeCp1251(text.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

QByteArray BytesOf(const ByteBuffer& buffer) {
  return QByteArray(buffer.Data(), static_cast<qsizetype>(buffer.Size()));
}

struct TextCase {
  const char* name;
  QString text;
};

const TextCase kTexts[] = {
    {"empty", QString()},
    {"ascii lines", QStringLiteral("ab\ncd\n")},
    {"no final break", QStringLiteral("ab\n\ncd")},
    {"cyrillic between breaks", QStringLiteral("\nЯщик\n€\n")},
    {"a run longer than the ones kept", QStringLiteral("Я").repeated(200) + QStringLiteral("\n")},
    {"many lines, mixed", QStringLiteral("Ящик € ab\t\n").repeated(20000)},
    {"outside 1251 and a genuine SUB", QStringLiteral("漢\u001a😀\n")},
};

TEST(SavedTextEncoderTest, TextIsThePlainRuleInOneGoOrInPieces) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    const std::string utf8 = c.text.toStdString();
    SavedTextEncoder encoder;
    ByteBuffer whole;
    encoder.AppendText(utf8, whole);
    EXPECT_EQ(BytesOf(whole), PlainRule(c.text));
    // The same encoder again, the text handed over line by line.
    ByteBuffer pieces;
    for (std::size_t at = 0; at < utf8.size();) {
      const std::size_t end = std::min(utf8.find('\n', at), utf8.size() - 1) + 1;
      encoder.AppendText(std::string_view(utf8).substr(at, end - at), pieces);
      at = end;
    }
    EXPECT_EQ(BytesOf(pieces), PlainRule(c.text));
  }
}

TEST(SavedTextEncoderTest, EachLineEndsInALineBreak) {
  const struct {
    bool ascii_lines;
    const char* line;
    QByteArray expected;
  } cases[] = {
      {true, "12345 | 18.12.2026", QByteArray("12345 | 18.12.2026\r\n")},
      {true, "", QByteArray("\r\n")},
      {false, "18 дек. 2026 г.", QByteArray("18 \xE4\xE5\xEA. 2026 \xE3.\r\n")},
      {false, "下午 3:00", QByteArray("?? 3:00\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SavedTextEncoder encoder(c.ascii_lines);
    EXPECT_EQ(encoder.AsciiLines(), c.ascii_lines);
    ByteBuffer out;
    // Twice: the second line takes its runs from what the first one kept.
    encoder.AppendLine(c.line, out);
    encoder.AppendLine(c.line, out);
    EXPECT_EQ(BytesOf(out), c.expected + c.expected);
  }
}

}  // namespace
}  // namespace tirview::platform
