#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "expected_lines.h"
#include "process.h"
#include "tirview/core/file/long_path.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"
#include "tirview/platform/cp1251.h"
#include "tirview/platform/regional_settings.h"

namespace tirview::testing {
namespace {

const std::string kUsage =
    "Использование: tirdump [--csv] [-o ВЫВОД] ФАЙЛ...\n"
    "               tirdump --schema clickhouse\n";

std::string Expected() { return ReadFile(std::string(CLI_FIXTURE_DIR) + "/fixture.expected.txt"); }

TEST(Tirdump, WritesTheFixtureToStandardOutput) {
  const ProcessResult r = Tirdump({kFixture});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Expected());
}

// Past the old limit of 260 characters, on Windows too: the programs hand such paths to the
// system in the extended-length form. The test's own files are made the same way.
TEST(Tirdump, ReadsAndWritesPathsOfThreeHundredCharacters) {
  TempDir dir;
  const std::filesystem::path folder =
      std::filesystem::path(dir / std::string(150, 'a')) / std::string(150, 'b');
  ASSERT_TRUE(std::filesystem::create_directories(LongPathForm(folder)));
  const std::filesystem::path input = folder / "calls.buf";
  const std::filesystem::path output = folder / "out.txt";
  ASSERT_GE(std::filesystem::absolute(output).native().size(), 300u);
  {
    std::ofstream in(LongPathForm(input), std::ios::binary);
    in << ReadFile(kFixture);
  }
  const ProcessResult r = Tirdump({"-o", output.string(), input.string()});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  std::ifstream out(LongPathForm(output), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, Expected());
  out.close();
  std::error_code error;
  std::filesystem::remove_all(LongPathForm(std::filesystem::path(dir / std::string(150, 'a'))), error);
}

TEST(Tirdump, ReplacesTheOutputFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "out.txt", "old text");
  const ProcessResult r = Tirdump({"-o", dir / "out.txt", kFixture});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "out.txt"), Expected());
  // The directory listing is what shows a leftover temporary file: nothing but the output may be
  // there after a successful run.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});

  const ProcessResult again = Tirdump({kFixture, "-o", dir / "new.txt"});  // options after FILE
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "new.txt"), Expected());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.txt", "out.txt"}));
}

// The old text and the directory listing together show that a failed open neither replaces the
// output nor leaves a second file beside it.
TEST(Tirdump, AMissingInputLeavesAnExistingOutputUntouched) {
  TempDir dir;
  WriteFile(dir / "out.txt", "old text");
  const std::string missing = dir / "missing.buf";
  const ProcessResult r = Tirdump({"-o", dir / "out.txt", missing});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + missing + ": Файл не найден\n");
  EXPECT_EQ(ReadFile(dir / "out.txt"), "old text");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});

  const ProcessResult to_stdout = Tirdump({missing});
  EXPECT_EQ(to_stdout.exit_code, 1);
  EXPECT_EQ(to_stdout.out, "");
  EXPECT_EQ(to_stdout.err, "tirdump: " + missing + ": Файл не найден\n");
}

TEST(Tirdump, WrongUsageGivesTheUsageLineAndExitCode2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-o"},
      {"-o", "out.txt"},
      {"-x", kFixture},
      {"--output", "out.txt", kFixture},
      {"-o", "a.txt", "-o", "b.txt", kFixture},
      {""},
      {"--schema"},
      {"--schema", "postgres"},
      {"--schema", "clickhouse", kFixture},
      {"--csv", "--schema", "clickhouse"},
  };
  for (const auto& args : cases) {
    const ProcessResult r = Tirdump(args);
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
  }
}

TEST(Tirdump, TellsItsVersionAndHelp) {
  const ProcessResult version = Tirdump({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "1.0.0.0\n");
  const ProcessResult help = Tirdump({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind(kUsage, 0), 0u);
  EXPECT_EQ(help.err, "");
  // Russian as its errors are: no English word but the options, the CSV header and RFC.
  std::string rest = help.out;
  for (const char* kept : {"INSERT INTO calls FORMAT CSVWithNames", "code,number,start,end,duration",
                           "--schema clickhouse", "CREATE TABLE", "ClickHouse", "tirdump", "--csv",
                           "--help", "--version", "-o", "CSV", "RFC", "FIFO", "CR LF"})
    for (std::size_t at; (at = rest.find(kept)) != std::string::npos;) rest.erase(at, std::strlen(kept));
  for (const char c : rest) EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(c))) << rest;
}

// With no regional settings at all, as under cron, the dates take the fallback patterns and
// markers, not the C library's English ones ("18 Dec 2026").
TEST(Tirdump, WithoutRegionalSettingsTakesTheFallbacks) {
  if (!kChildLocaleChosen) GTEST_SKIP() << "a child's locale is the system's here";
  for (const char* locale : {"C", "POSIX"}) {
    SCOPED_TRACE(locale);
    ProcessOptions options;
    options.lc_all = locale;
    const ProcessResult r = Tirdump({kFixture}, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')),
              "8123456    | 1234567890123456 | 12/18/26 3:00:00 pm  | 12/18/26 3:02:05 pm  | 125");
  }
}

TEST(Tirdump, ANameAfterTwoDashesIsAFileEvenWithADash) {
  TempDir dir;
  WriteFile(dir / "-o", ReadFile(kFixture));
  const ProcessResult r = Tirdump({"--", dir / "-o"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Expected());
}

// Code page 1251 encodes character by character, and ASCII as itself, so the platform's
// encoder is asked once for each other character met: the text is the one it makes of whole
// lines, and comes quickly.
class Cp1251ByCharacter {
 public:
  std::string Encode(QStringView text) {
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
      if (text[i].unicode() < 0x80) {
        out += static_cast<char>(text[i++].unicode());
        continue;
      }
      // A surrogate pair is one character in two units, so both go to the encoder together and i
      // moves on by 2. A high surrogate at the very end of the text has no partner and is taken
      // alone.
      const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const char32_t key =
          n == 1 ? text[i].unicode() : QChar::surrogateToUcs4(text[i], text[i + 1]);
      // try_emplace leaves an empty string under a new key, and fresh says that it must be filled
      // before it is used. A key met before keeps its stored bytes.
      auto [known, fresh] = known_.try_emplace(key);
      if (fresh) known->second = platform::EncodeCp1251(text.mid(i, n)).toStdString();
      out += known->second;
      i += n;
    }
    return out;
  }

 private:
  // Keyed by code point. InProcessText makes one object per call, so the lines of one text share
  // these entries.
  std::unordered_map<char32_t, std::string> known_;
};

// Random bytes reach every branch of the decoder; the lines must be the ones the viewer's
// own code makes of them, encoded and broken the way Save As writes them.
std::string InProcessText(const std::string& bytes, const char* locale) {
  Cp1251ByCharacter cp1251;
  std::string text;
  // The lines arrive as UTF-8 without their break. CR LF is added before encoding, and passes
  // through Encode unchanged because both characters are ASCII.
  ForEachExpectedLine(
      bytes, platform::SettingsFromLocale(QLocale(QString::fromLatin1(locale))),
      [&](std::string_view line) {
        text += cp1251.Encode(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())) +
                              QStringLiteral("\r\n"));
      });
  return text;
}

// One input size and the locales to format it in. Each name serves twice: as it is for QLocale in
// this process, and with .UTF-8 added for the child.
struct RandomCase {
  std::size_t records;
  std::vector<const char*> locales;
};

// A small file goes record by record; a large one spans several chunks formatted on worker
// threads, the last one short. Both end in a tail of 7 bytes that must never be read.
TEST(Tirdump, RandomBytesGiveTheViewersOwnLines) {
  const std::vector<RandomCase> cases = {
      {1000, {"ru_RU", "en_US", "zh_SG"}},
      {70000, {"ru_RU", "bg_BG", "zh_SG"}},
  };
  // A fixed seed makes the same bytes on each run, so a failure can be repeated. The second case
  // goes on from where the first left the generator, so changing the first size changes the second
  // input too.
  std::mt19937_64 random(20261218);
  for (const RandomCase& c : cases) {
    std::string bytes(c.records * kRecordSize + 7, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    TempDir dir;
    WriteFile(dir / "random.buf", bytes);
    for (const char* locale : c.locales) {
      SCOPED_TRACE(std::to_string(c.records) + " records, " + locale);
      ProcessOptions options;
      options.lc_all = std::string(locale) + ".UTF-8";
      // When kChildLocaleChosen is false, only the locale that ProcessOptions has by default is
      // compared. The expected text for another one would be made for settings the child was not
      // given.
      if (!kChildLocaleChosen && options.lc_all != ProcessOptions{}.lc_all) continue;
      const ProcessResult r = Tirdump({dir / "random.buf"}, options);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.err, "");
      const std::string expected = InProcessText(bytes, locale);
      // Compared apart from the contents so that a failure prints two lengths.
      EXPECT_EQ(r.out.size(), expected.size());
      EXPECT_TRUE(r.out == expected);  // too long to print usefully
    }
  }
}

}  // namespace
}  // namespace tirview::testing
