// tirdump over several files: one stream, each file whole in turn, a failure told by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace tirview::testing {
namespace {

const std::string kHeader = "code,number,start,end,duration\r\n";

// What tirdump gives for one file on its own.
std::string DumpOf(const std::string& style, const std::string& input) {
  std::vector<std::string> args{input};
  if (!style.empty()) args.insert(args.begin(), style);
  const ProcessResult r = Tirdump(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// The CSV of one file without its header.
std::string RowsOf(const std::string& input) { return DumpOf("--csv", input).substr(kHeader.size()); }

// Files of a few records and one large enough for the worker threads, so both ways meet in one
// stream, with an empty file between them.
class TirdumpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProcess({kTirgen, "--seed", "5", "70000", large_}).exit_code, 0);
    WriteFile(empty_, "");
  }
  TempDir dir_;
  const std::string large_ = dir_ / "large.buf";
  const std::string empty_ = dir_ / "empty.buf";
  const std::string missing_ = dir_ / "missing.buf";
};

TEST_F(TirdumpFiles, GiveEachFilesOutputInTurnUnderOneHeader) {
  const std::vector<std::string> inputs{kFixture, large_, empty_, kFixture};
  std::vector<std::string> args = inputs;
  const ProcessResult text = Tirdump(args);
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.err, "");
  std::string expected_text;
  std::string expected_csv = kHeader;
  for (const std::string& input : inputs) {
    expected_text += DumpOf("", input);
    expected_csv += RowsOf(input);
  }
  EXPECT_TRUE(text.out == expected_text);  // too long to print usefully

  args.insert(args.begin(), "--csv");
  const ProcessResult csv = Tirdump(args);
  EXPECT_EQ(csv.exit_code, 0);
  EXPECT_TRUE(csv.out == expected_csv);

  args.insert(args.begin(), {"-o", dir_ / "all.csv"});
  EXPECT_EQ(Tirdump(args).exit_code, 0);
  EXPECT_TRUE(ReadFile(dir_ / "all.csv") == expected_csv);
}

// A file that cannot be read is told under its name and the others are still written, the
// header before the first row whichever file opens first; exit status 1 says one failed.
TEST_F(TirdumpFiles, AFailedFileIsToldAndTheOthersAreWritten) {
  const std::string missing_error = "tirdump: " + missing_ + ": Файл не найден\n";
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"in the middle", {kFixture, missing_, large_}, kHeader + RowsOf(kFixture) + RowsOf(large_),
       missing_error},
      {"first", {missing_, kFixture}, kHeader + RowsOf(kFixture), missing_error},
      {"two of them", {missing_, kFixture, missing_}, kHeader + RowsOf(kFixture),
       missing_error + missing_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.inputs;
    args.insert(args.begin(), "--csv");
    const ProcessResult r = Tirdump(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out == c.out);

    // A file is replaced by what the others gave.
    WriteFile(dir_ / "out.csv", "old text");
    args.insert(args.begin(), {"-o", dir_ / "out.csv"});
    EXPECT_EQ(Tirdump(args).exit_code, 1);
    EXPECT_TRUE(ReadFile(dir_ / "out.csv") == c.out);
  }
}

// With no file read whole there is nothing to put in place: an old file stays as it was.
TEST_F(TirdumpFiles, NoFileReadLeavesAnOldOutputAsItWas) {
  WriteFile(dir_ / "out.txt", "old text");
  const ProcessResult r = Tirdump({"-o", dir_ / "out.txt", missing_, missing_});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + missing_ + ": Файл не найден\ntirdump: " + missing_ +
                       ": Файл не найден\n");
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "old text");
}

// The output may be none of the inputs, however late among them it stands.
TEST_F(TirdumpFiles, AnOutputThatIsAnyInputIsRefused) {
  const std::string input = dir_ / "calls.buf";
  WriteFile(input, ReadFile(kFixture));
  const ProcessResult r = Tirdump({"-o", input, kFixture, large_, input});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tirdump: " + input + ": Файл вывода совпадает с входным файлом\n");
  EXPECT_EQ(ReadFile(input), ReadFile(kFixture));
}

}  // namespace
}  // namespace tirview::testing
