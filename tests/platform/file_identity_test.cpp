/*
 * Checks that the file system's identity, not the spelling of a path, decides whether two names
 * mean one file. The fixture makes real files in a temporary folder, FileIdOf reads their
 * identities, and SameFile compares them as optionals; a table of made-up FileId values tests the
 * plain comparison.
 */
#include "tirview/platform/file_identity.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace tirview::platform {
namespace {

namespace fs = std::filesystem;

class FileIdTest : public ::testing::Test {
 protected:
  fs::path Path(const char* name) const { return fs::path(dir_.path().toStdWString()) / name; }
  fs::path Make(const char* name) const {
    // The unnamed stream closes at the end of this statement, so the file is on disk before its
    // path is returned.
    std::ofstream(Path(name), std::ios::binary) << name;
    return Path(name);
  }
  QTemporaryDir dir_;
};

TEST_F(FileIdTest, EveryNameOfAFileGivesItsIdentityAndNoOtherFileSharesIt) {
  const fs::path calls = Make("calls.buf");
  const fs::path other = Make("other.buf");
  fs::create_hard_link(calls, Path("link.buf"));
  const std::optional<FileId> id = FileIdOf(calls);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(SameFile(FileIdOf(Path("link.buf")), id));
  EXPECT_TRUE(SameFile(FileIdOf(calls.parent_path() / "." / "calls.buf"), id));
  EXPECT_FALSE(SameFile(FileIdOf(other), id));
  EXPECT_FALSE(SameFile(FileIdOf(calls.parent_path()), id));
  EXPECT_FALSE(SameFile(FileIdOf(Path("missing.buf")), id));
}

// A zero in the first field does not count against a match, but the two index fields must still
// agree: {0, 42, 1} equals {7, 42, 1}, while {7, 42, 0} and {0, 41, 0} differ.
TEST(SameFile, AVolumeNotKnownIsTakenForTheOther) {
  const struct {
    const char* name;
    FileId a;
    FileId b;
    bool same;
  } kCases[] = {
      {"all equal", {7, 42, 1}, {7, 42, 1}, true},
      {"another volume", {7, 42, 1}, {8, 42, 1}, false},
      {"another index", {7, 42, 1}, {7, 43, 1}, false},
      {"another high index", {7, 42, 1}, {7, 42, 2}, false},
      {"volume not known", {0, 42, 1}, {7, 42, 1}, true},
      {"volume not known, another index", {7, 42, 0}, {0, 41, 0}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SameFile(c.a, c.b), c.same);
    EXPECT_EQ(SameFile(c.b, c.a), c.same);
  }
  // Two absent identities are not the same file, although operator== on two empty optionals gives
  // true.
  EXPECT_FALSE(SameFile(std::optional<FileId>(), std::optional<FileId>()));
}

TEST_F(FileIdTest, AMissingFileHasNone) {
  EXPECT_FALSE(FileIdOf(Path("missing.buf")).has_value());
  EXPECT_FALSE(FileIdOf(Path("missing") / "calls.buf").has_value());
}

}  // namespace
}  // namespace tirview::platform
