// tirdump's CSV rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace tirview::testing {
namespace {

std::string FixtureFile(const char* name) { return ReadFile(std::string(CLI_FIXTURE_DIR) + name); }

// The fixture holds a start at the shown midnight, filler and odd nibbles in codes and
// numbers, and the wraps at both ends of the stamps' range.
TEST(TirdumpCsv, WritesTheFixtureTheSameInEveryLocale) {
  for (const char* locale : {"ru_RU.UTF-8", "en_US.UTF-8", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    ProcessOptions options;
    options.lc_all = locale;
    const ProcessResult r = Tirdump({"--csv", kFixture}, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, FixtureFile("/fixture.expected.csv"));
  }
  TempDir dir;
  const ProcessResult to_file = Tirdump({"-o", dir / "out.csv", "--csv", kFixture});
  EXPECT_EQ(to_file.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "out.csv"), FixtureFile("/fixture.expected.csv"));
}

// Nothing reaches the output before the input has opened: no header for an input that never
// does, and the header for one that opens empty.
TEST(TirdumpCsv, WritesTheHeaderOnlyOnceTheInputHasOpened) {
  TempDir dir;
  const std::string empty = dir / "empty.buf";
  WriteFile(empty, "");
  struct Case {
    const char* name;
    std::string input;
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {"a missing file", dir / "missing.buf", 1, ""},
      {"a directory", dir.path(), 1, ""},
      {"an empty file", empty, 0, "code,number,start,end,duration\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = Tirdump({"--csv", c.input});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.empty(), c.exit_code == 0) << r.err;
  }
}

}  // namespace
}  // namespace tirview::testing
