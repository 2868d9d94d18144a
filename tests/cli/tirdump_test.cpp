#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "expected_lines.h"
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
const std::string kUsage = "usage: tirdump [--csv] [-o OUTPUT] FILE\n";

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

// The large file fails while worker threads are still busy with the chunks after.
TEST(Tirdump, AFullDiskIsReportedUnderTheOutputName) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  TempDir dir;
  ASSERT_EQ(RunProcess({kTirgen, "200000", dir / "large.buf"}).exit_code, 0);
  for (const std::string& input : {kFixture, dir / "large.buf"}) {
    ProcessOptions options;
    options.stdout_path = "/dev/full";
    const ProcessResult r = Tirdump({input}, options);
    EXPECT_EQ(r.exit_code, 1) << input;
    EXPECT_EQ(r.err, "tirdump: stdout: Диск полон\n") << input;
  }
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
      const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const char32_t key =
          n == 1 ? text[i].unicode() : QChar::surrogateToUcs4(text[i], text[i + 1]);
      auto [known, fresh] = known_.try_emplace(key);
      if (fresh) known->second = platform::EncodeCp1251(text.mid(i, n)).toStdString();
      out += known->second;
      i += n;
    }
    return out;
  }

 private:
  std::unordered_map<char32_t, std::string> known_;
};

// Random bytes reach every branch of the decoder; the lines must be the ones the viewer's
// own code makes of them, encoded and broken the way Save As writes them.
std::string InProcessText(const std::string& bytes, const char* locale) {
  Cp1251ByCharacter cp1251;
  std::string text;
  ForEachExpectedLine(
      bytes, platform::SettingsFromLocale(QLocale(QString::fromLatin1(locale))),
      [&](std::string_view line) {
        text += cp1251.Encode(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())) +
                              QStringLiteral("\r\n"));
      });
  return text;
}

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
      const ProcessResult r = Tirdump({dir / "random.buf"}, options);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.err, "");
      const std::string expected = InProcessText(bytes, locale);
      EXPECT_EQ(r.out.size(), expected.size());
      EXPECT_TRUE(r.out == expected);  // too long to print usefully
    }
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

// Appends in place, as a program writing the file would: the file is never cut meanwhile.
void AppendToFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

// What the file goes through while tirdump is held up writing its first lines. A small file
// is read record by record, a large one in chunks on worker threads.
class HeldUpTirdump : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProcess({kTirgen, std::to_string(GetParam()), input_}).exit_code, 0);
    full_ = Tirdump({input_}).out;
  }

  // Starts tirdump on the file and waits until its output is stuck in a full pipe.
  std::unique_ptr<StartedProcess> StartHeldUp() {
    auto child = std::make_unique<StartedProcess>(std::vector<std::string>{kTirdump, input_});
    EXPECT_TRUE(child->WaitUntilStuck());
    return child;
  }

  TempDir dir_;
  const std::string input_ = dir_ / "calls.buf";
  std::string full_;  // the output for the file as made
};

TEST_P(HeldUpTirdump, RecordsAppendedMeanwhileAreReadButNotAnIncompleteOne) {
  const std::string more = dir_ / "more.buf";
  ASSERT_EQ(RunProcess({kTirgen, "--seed", "9", "3000", more}).exit_code, 0);
  const std::string expected = full_ + Tirdump({more}).out;
  auto child = StartHeldUp();
  AppendToFile(input_, ReadFile(more) + std::string(20, '\x55'));
  const ProcessResult r = child->Finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.size(), expected.size());
  EXPECT_TRUE(r.out == expected);
}

TEST_P(HeldUpTirdump, AFileCutShortMeanwhileEndsTheOutputWithWholeLines) {
  auto child = StartHeldUp();
  std::filesystem::resize_file(input_, 5000 * kRecordSize + 20);
  const ProcessResult r = child->Finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_GE(std::count(r.out.begin(), r.out.end(), '\n'), 5000);
  EXPECT_EQ(full_.compare(0, r.out.size(), r.out), 0);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
}

// A kill stops the output soon after, with no message, and ends the program by the signal.
TEST_P(HeldUpTirdump, AKillStopsTheOutputAndEndsByTheSignal) {
  auto child = StartHeldUp();
  child->Signal(SIGTERM);
  const ProcessResult r = child->Finish();
  EXPECT_EQ(r.exit_code, -SIGTERM);
  EXPECT_EQ(r.err, "");
  EXPECT_LT(r.out.size(), full_.size() / 2);
  EXPECT_EQ(full_.compare(0, r.out.size(), r.out), 0);
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarge, HeldUpTirdump, ::testing::Values(40000, 200000));

}  // namespace
}  // namespace tirview::testing
