#include "tirview/platform/file_path.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

namespace tirview::platform {
namespace {

#ifndef _WIN32

// Every name the system may hold comes back byte for byte; the valid UTF-8 among them reads
// as Qt reads it.
TEST(FilePathTest, BytesComeBackExactlyAndUtf8ReadsAsUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"ASCII", "/tmp/calls.buf", true},
      {"Cyrillic in UTF-8", "/tmp/\xd0\x97\xd0\xb2\xd0\xbe\xd0\xbd\xd0\xbe\xd0\xba", true},
      {"four bytes", "\xf0\x9f\x93\x9e.buf", true},
      {"the last character", "\xf4\x8f\xbf\xbf", true},
      {"code page 1251", "\xcf\xf0\xe8\xec\xe5\xf0.buf", false},
      {"a lone 0xFF", "bad_\xff.buf", false},
      {"a sequence cut short", "half_\xd0", false},
      {"cut short at the end of two", "\xe2\x82", false},
      {"an overlong slash", "\xc0\xaf", false},
      {"an overlong three", "\xe0\x80\xaf", false},
      {"an encoded surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"a continuation alone", "\x80x", false},
      {"0xF5", "\xf5\x80\x80\x80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = FileNameFromBytes(QByteArrayView(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(FilePath(name).native(), c.bytes);
    EXPECT_EQ(FileNameOf(std::filesystem::path(c.bytes)), name);
    // Invalid names are left out here because QString::fromUtf8 puts U+FFFD in place of bad bytes,
    // which loses them; the round trip above needs a form that keeps them.
    if (c.utf8) {
      EXPECT_EQ(name, QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())));
    }
  }
}

TEST(FilePathTest, TextTypedInADialogGoesOutInUtf8) {
  EXPECT_EQ(FilePath(QStringLiteral("Звонок 😀")).native(),
            "\xd0\x97\xd0\xb2\xd0\xbe\xd0\xbd\xd0\xbe\xd0\xba \xf0\x9f\x98\x80");
  // A surrogate no decoding makes stands for no byte: Qt's UTF-8 writes it as '?'.
  EXPECT_EQ(FilePath(QString(QChar(0xD800))).native(), "?");
  // The low byte of this surrogate is 0x41, yet the result must be '?' and not the letter 'A'.
  EXPECT_EQ(FilePath(QString(QChar(0xDC41))).native(), "?");
}

TEST(FilePathTest, ADropNamesTheBytesItsUriSpells) {
  struct Case {
    const char* name;
    QByteArray uri_list;
    std::vector<std::string> paths;  // the local files, in order
  };
  const Case cases[] = {
      {"percent escapes", "file:///tmp/bad_%FF.buf\r\n", {"/tmp/bad_\xff.buf"}},
      {"localhost", "file://localhost/tmp/%CF%F0.buf\r\n", {"/tmp/\xcf\xf0.buf"}},
      {"one slash", "file:/tmp/a%20b\n", {"/tmp/a b"}},
      {"comments and several in their order",
       "# from a file manager\r\nfile:///b\r\nfile:///a\r\nfile:///c", {"/b", "/a", "/c"}},
      {"UTF-8 escapes", "file:///%D0%97", {"/\xd0\x97"}},
      {"another host", "file://server/share/x\r\n", {}},
      {"not a file", "https://example.org/x\r\n", {}},
      {"a file after a web address", "https://example.org/x\r\nfile:///y\r\n", {"/y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    for (const QString& name : FileNamesFromUriList(c.uri_list)) paths.push_back(FilePath(name).native());
    EXPECT_EQ(paths, c.paths);
  }
}

// Resolving "." and ".." must not disturb bytes outside UTF-8: "/x/./y/../\xcf.buf" becomes
// "/x/\xcf.buf".
TEST(FilePathTest, ACommandLineNameIsMadeAbsoluteAndPlain) {
  const std::string cwd = std::filesystem::current_path().native();
  EXPECT_EQ(FilePath(AbsoluteFileName("bad_\xff.buf")).native(), cwd + "/bad_\xff.buf");
  EXPECT_EQ(FilePath(AbsoluteFileName("/x/./y/../\xcf.buf")).native(), "/x/\xcf.buf");
}

#endif

}  // namespace
}  // namespace tirview::platform
