#include "tirview/platform/cp1251.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace tirview::platform {
namespace {

struct Cp1251Case {
  const char* utf8;
  QByteArray expected;
};

const Cp1251Case kCases[] = {
    {"", QByteArray()},
    {"12345 | 18.12.2026", QByteArray("12345 | 18.12.2026")},
    {"Привет, Ёж", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6")},
    {"€5", QByteArray("\x88"
                      "5")},
    {"a中b", QByteArray("a?b")},                     // no Chinese in 1251
    {"x😀y", QByteArray("x?y")},                      // a surrogate pair is one character
    {"\x1A", QByteArray("\x1A")},                    // a genuine U+001A stays
    {"中\x1A😀\x1Aя", QByteArray("?\x1A?\x1A\xFF")},  // both at once
    {"下午 3:00", QByteArray("?? 3:00")},
};

TEST(EncodeCp1251, WritesQuestionMarksOnlyForMissingCharacters) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(EncodeCp1251(QString::fromUtf8(c.utf8)), c.expected);
  }
}

TEST(EncodeCp1251, ALoneSurrogateBecomesAQuestionMark) {
  const QChar lone[] = {QChar(u'a'), QChar(char16_t(0xD800)), QChar(u'b')};
  EXPECT_EQ(EncodeCp1251(QStringView(lone, 3)), QByteArray("a?b"));
}

TEST(EncodeCp1251, AFailedTextLeavesNoTraceOnTheNext) {
  EXPECT_EQ(EncodeCp1251(QStringLiteral("中")), QByteArray("?"));
  EXPECT_EQ(EncodeCp1251(QStringLiteral("\x1A")), QByteArray("\x1A"));
  EXPECT_EQ(EncodeCp1251(QStringLiteral("ok")), QByteArray("ok"));
  const QChar high_last[] = {QChar(u'a'), QChar(char16_t(0xD83D))};
  EXPECT_EQ(EncodeCp1251(QStringView(high_last, 2)), QByteArray("a?"));
  EXPECT_EQ(EncodeCp1251(QStringLiteral("b")), QByteArray("b"));
}

TEST(AppendUtf8AsCp1251, AppendsTheSameBytesAsEncodeCp1251) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    QByteArray out("head:");
    AppendUtf8AsCp1251(c.utf8, out);
    EXPECT_EQ(out, QByteArray("head:") + c.expected);
  }
}

TEST(AppendUtf8AsCp1251, AStandardStringGetsTheSameBytes) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    std::string out = "head:";
    AppendUtf8AsCp1251(c.utf8, out);
    EXPECT_EQ(out, "head:" + c.expected.toStdString());
  }
}

TEST(AppendUtf8AsCp1251, KeepsEmbeddedNulBytes) {
  QByteArray out;
  AppendUtf8AsCp1251(std::string_view("a\0b", 3), out);
  AppendUtf8AsCp1251(std::string_view("я\0", 3), out);
  EXPECT_EQ(out, QByteArray("a\0b\xFF\0", 5));
}

}  // namespace
}  // namespace tirview::platform
