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
  EXPECT_EQ(FileIdOf(Path("link.buf")), id);
  EXPECT_EQ(FileIdOf(calls.parent_path() / "." / "calls.buf"), id);
  EXPECT_NE(FileIdOf(other), id);
  EXPECT_NE(FileIdOf(calls.parent_path()), id);
}

TEST_F(FileIdTest, AMissingFileHasNone) {
  EXPECT_FALSE(FileIdOf(Path("missing.buf")).has_value());
  EXPECT_FALSE(FileIdOf(Path("missing") / "calls.buf").has_value());
}

}  // namespace
}  // namespace tirview::platform
