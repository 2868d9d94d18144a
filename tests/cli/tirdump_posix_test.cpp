// tirdump where only a POSIX system can put it: a full disk, a terminal, a pipe held full,
// a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "tirview/core/record/record.h"

namespace tirview::testing {
namespace {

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
