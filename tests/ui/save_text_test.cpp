// Save As's bytes: the text streamed from the document against the whole text encoded at once.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "window/SaveText.h"
#include "test_support.h"
#include "tirview/platform/cp1251.h"

namespace tirview::ui {
namespace {

// The file's bytes as the plain rule gives them: CR LF for each break, then code page 1251.
QByteArray PlainRule(QString text) {
  return platform::EncodeCp1251(text.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

TEST(SaveTextTest, TheStreamedDocumentIsByteForByteTheTextEncodedAtOnce) {
  // Texts of about 32 Ki code units put pairs, breaks and Cyrillic where chunks may be cut.
  const QString a32k(32 * 1024, QLatin1Char('a'));
  struct Case {
    const char* name;
    QString text;
  };
  const Case cases[] = {
      {"empty", QString()},
      {"ascii lines", QStringLiteral("ab\ncd\n")},
      {"no final break", QStringLiteral("ab\n\ncd")},
      {"pair across a seam", a32k.left(a32k.size() - 1) + QStringLiteral("😀b\n")},
      {"cyrillic after a seam", a32k + QStringLiteral("Я\n")},
      {"break on a seam", a32k.left(a32k.size() - 1) + QStringLiteral("\nЯ")},
      {"many slices, mixed", QStringLiteral("Ящик € ab\t\n").repeated(20000)},
      {"outside 1251 and a genuine SUB", QStringLiteral("漢\u001a😀\n")},
      {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x")},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument doc;
    doc.Replace({}, std::u16string_view(reinterpret_cast<const char16_t*>(c.text.utf16()),
                                        static_cast<std::size_t>(c.text.size())));
    const QString path = dir.filePath(QString::fromUtf8(c.name));
    SaveTextFile(path, doc);
    EXPECT_EQ(testing::ReadFile(path), PlainRule(c.text));
  }
}

}  // namespace
}  // namespace tirview::ui
