#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocale>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "process.h"
#include "tirview/core/record.h"
#include "tirview/core/record_line.h"
#include "tirview/platform/cp1251.h"
#include "tirview/platform/regional_settings.h"

namespace tirview::testing {
namespace {

const std::string kTirdump = TIRDUMP_PATH;
const std::string kTirgen = TIRGEN_PATH;
const std::string kFixture = std::string(CLI_FIXTURE_DIR) + "/fixture.buf";
const std::string kUsage = "usage: tirdump [-o OUTPUT] FILE\n";

std::string Expected() { return ReadFile(std::string(CLI_FIXTURE_DIR) + "/fixture.expected.txt"); }

ProcessResult Tirdump(std::vector<std::string> args, ProcessOptions options = {}) {
  args.insert(args.begin(), kTirdump);
  return RunProcess(args, options);
}

TEST(Tirdump, WritesTheFixtureToStandardOutput) {
  const ProcessResult r = Tirdump({kFixture});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Expected());
}

TEST(Tirdump, ReplacesTheOutputFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "out.txt", "old text");
  const ProcessResult r = Tirdump({"-o", dir / "out.txt", kFixture});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "out.txt"), Expected());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});

  const ProcessResult again = Tirdump({kFixture, "-o", dir / "new.txt"});  // options after FILE
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "new.txt"), Expected());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.txt", "out.txt"}));
}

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

TEST(Tirdump, AnOutputInAMissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  const std::string output = dir / "none/out.txt";
  const ProcessResult r = Tirdump({"-o", output, kFixture});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("tirdump: " + output + ": ", 0), 0u) << r.err;
  EXPECT_TRUE(dir.Names().empty());
}

TEST(Tirdump, AFullDiskIsReportedUnderTheOutputName) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  ProcessOptions options;
  options.stdout_path = "/dev/full";
  const ProcessResult r = Tirdump({kFixture}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: stdout: Диск полон\n");
}

TEST(Tirdump, WrongUsageGivesTheUsageLineAndExitCode2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-o"},
      {"-o", "out.txt"},
      {kFixture, kFixture},
      {"-x", kFixture},
      {"--output", "out.txt", kFixture},
      {"-o", "a.txt", "-o", "b.txt", kFixture},
      {""},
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
}

TEST(Tirdump, ANameAfterTwoDashesIsAFileEvenWithADash) {
  TempDir dir;
  WriteFile(dir / "-o", ReadFile(kFixture));
  const ProcessResult r = Tirdump({"--", dir / "-o"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Expected());
}

// Random bytes reach every branch of the decoder; the lines must be the ones the viewer's
// own code makes of them, encoded and broken the way Save As writes them.
std::string InProcessText(const std::string& bytes, const char* locale) {
  const RecordLineFormatter formatter(
      platform::SettingsFromLocale(QLocale(QString::fromLatin1(locale))));
  std::string text;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    RawRecord raw;
    for (std::size_t i = 0; i < kRecordSize; ++i)
      raw.bytes[i] = static_cast<std::uint8_t>(bytes[at + i]);
    const QString line = QString::fromStdString(formatter.Line(DecodeRecord(raw)));
    text += platform::EncodeCp1251(line + QStringLiteral("\r\n")).toStdString();
  }
  return text;
}

TEST(Tirdump, RandomBytesGiveTheViewersOwnLines) {
  std::mt19937_64 random(20261218);
  std::string bytes(1000 * kRecordSize + 7, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  TempDir dir;
  WriteFile(dir / "random.buf", bytes);
  for (const char* locale : {"ru_RU", "en_US", "zh_SG"}) {
    SCOPED_TRACE(locale);
    ProcessOptions options;
    options.lc_all = std::string(locale) + ".UTF-8";
    const ProcessResult r = Tirdump({dir / "random.buf"}, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::string expected = InProcessText(bytes, locale);
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);  // too long to print usefully
  }
}

// A terminal on stderr shows the percentage each time it changes, and wipes it at the end.
TEST(Tirdump, ShowsProgressOnATerminalForALargeFile) {
  TempDir dir;
  ASSERT_EQ(RunProcess({kTirgen, "100000", dir / "large.buf"}).exit_code, 0);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal here";
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ProcessOptions options;
  options.stdout_path = dir / "large.txt";
  options.stderr_fd = slave;
  const ProcessResult r = Tirdump({dir / "large.buf"}, options);
  close(slave);
  EXPECT_EQ(r.exit_code, 0);
  std::string shown;
  char buffer[4096];
  fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
  close(master);
  std::string expected;
  for (int p = 0; p < 100; ++p) expected += "\rtirdump: " + std::to_string(p) + "%";
  expected += "\r              \r";
  EXPECT_EQ(shown, expected);

  const ProcessResult quiet = Tirdump({"-o", dir / "quiet.txt", dir / "large.buf"});
  EXPECT_EQ(quiet.err, "");  // no terminal, no progress
  EXPECT_EQ(ReadFile(dir / "quiet.txt"), ReadFile(dir / "large.txt"));
}

}  // namespace
}  // namespace tirview::testing
