#include "tirview/platform/cp1251.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <ios>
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

// The bytes ICU writes for one character, or "?" where it has none. A failed encoder keeps
// failing, so each character gets an encoder of its own.
QByteArray IcuBytes(char16_t c) {
  QStringEncoder icu("windows-1251", QStringConverter::Flag::Stateless);
  const QChar one(c);
  QByteArray out = icu.encode(QStringView(&one, 1));
  return icu.hasError() ? QByteArray("?") : out;
}

// Qt names its 8-bit encodings through ICU, which the Windows build has not, so there the
// table stands on its own and the test has nothing to compare with.
TEST(EncodeCp1251, GivesIcusBytesForEveryCharacterOfTheBasicPlane) {
  if (!QStringEncoder("windows-1251").isValid()) GTEST_SKIP() << "no ICU";
  int mapped = 0;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;  // surrogates: no character of their own
    const auto unit = static_cast<char16_t>(c);
    const QChar one(unit);
    const QByteArray ours = EncodeCp1251(QStringView(&one, 1));
    ASSERT_EQ(ours, IcuBytes(unit)) << "U+" << std::hex << static_cast<unsigned>(c);
    if (ours != "?" || c == u'?') ++mapped;
  }
  EXPECT_EQ(mapped, 256);  // every byte has its character
}

#ifdef _WIN32
// The system's own table of the code page, read back byte by byte.
TEST(EncodeCp1251, AgreesWithTheSystemsCodePage) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t wide = 0;
    ASSERT_EQ(MultiByteToWideChar(1251, 0, &byte, 1, &wide, 1), 1) << b;
    const QChar one(static_cast<char16_t>(wide));
    EXPECT_EQ(EncodeCp1251(QStringView(&one, 1)), QByteArray(1, byte)) << b;
  }
}
#endif

// The one byte without a letter carries the control character of the same number.
TEST(EncodeCp1251, TheByteWithoutALetterCarriesItsControlCharacter) {
  const QChar c1_control{char16_t(0x98)};
  EXPECT_EQ(EncodeCp1251(QStringView(&c1_control, 1)), QByteArray("\x98"));
  const QChar other_control{char16_t(0x97)};
  EXPECT_EQ(EncodeCp1251(QStringView(&other_control, 1)), QByteArray("?"));
}

}  // namespace
}  // namespace tirview::platform
