// tirdump reading standard input from a shell's pipe and redirection: POSIX shells only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace tirview::testing {
namespace {

std::string FixtureFile(const char* name) { return ReadFile(std::string(CLI_FIXTURE_DIR) + name); }

// Runs a shell pipeline, so tirdump reads a real pipe.
ProcessResult Shell(const std::string& command, ProcessOptions options = {}) {
  return RunProcess({"/bin/sh", "-c", command}, options);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST(TirdumpStandardInput, ReadsAPipeToItsEndAndIgnoresAShortTail) {
  struct Case {
    const char* name;
    const char* option;
    const char* expected;
  };
  const Case cases[] = {
      {"text", "", "/fixture.expected.txt"},
      {"csv", "--csv ", "/fixture.expected.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = Shell("{ cat " + Quoted(kFixture) + "; printf 'short tail'; } | " +
                                  Quoted(kTirdump) + " " + c.option + "-");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, FixtureFile(c.expected));
  }
  const ProcessResult empty = Shell("printf 'abc' | " + Quoted(kTirdump) + " -");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "");
}

// Standard input among files is read in its turn, once, under the one header.
TEST(TirdumpStandardInput, APipeAmongFilesIsReadInItsTurn) {
  const std::string csv = FixtureFile("/fixture.expected.csv");
  const std::string rows = csv.substr(csv.find("\r\n") + 2);
  const ProcessResult r = Shell("cat " + Quoted(kFixture) + " | " + Quoted(kTirdump) + " --csv " +
                                Quoted(kFixture) + " - " + Quoted(kFixture));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, csv + rows + rows);
}

// An empty pipe is an input that opened: the CSV header alone.
TEST(TirdumpStandardInput, AnEmptyPipeGivesTheCsvHeaderAlone) {
  const ProcessResult pipe = Shell("printf '' | " + Quoted(kTirdump) + " --csv -");
  EXPECT_EQ(pipe.exit_code, 0);
  EXPECT_EQ(pipe.out, "code,number,start,end,duration\r\n");
}

// A large file is written by worker threads; a pipe is read by one: both give one text.
TEST(TirdumpStandardInput, APipeAndALargeFileGiveTheSameBytes) {
  TempDir dir;
  const std::string input = dir / "large.buf";
  ASSERT_EQ(RunProcess({kTirgen, "--seed", "3", "150000", input}).exit_code, 0);
  for (const char* option : {"", "--csv "}) {
    SCOPED_TRACE(option);
    const ProcessResult file = Shell(Quoted(kTirdump) + " " + option + Quoted(input));
    const ProcessResult pipe =
        Shell("cat " + Quoted(input) + " | " + Quoted(kTirdump) + " " + option + "-");
    EXPECT_EQ(file.exit_code, 0);
    EXPECT_EQ(pipe.exit_code, 0);
    EXPECT_GT(file.out.size(), 150000u * 40);
    EXPECT_TRUE(file.out == pipe.out);
  }
}

// A file redirected into standard input is still the input: -o may not replace it.
TEST(TirdumpStandardInput, RefusesToWriteOverTheFileItReads) {
  TempDir dir;
  const std::string input = dir / "calls.buf";
  WriteFile(input, ReadFile(kFixture));
  const ProcessResult r =
      Shell(Quoted(kTirdump) + " -o " + Quoted(input) + " - < " + Quoted(input));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Файл вывода совпадает с входным файлом"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(input), ReadFile(kFixture));
}

}  // namespace
}  // namespace tirview::testing
