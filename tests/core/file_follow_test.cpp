/*
 * Runs a file follower against real files in a temporary directory: a buffer file is written, a
 * follower is built as if its records were already loaded, the file is changed on disk, and each
 * look is checked for the records it hands over and the state it returns. Appended bytes must come
 * out as whole records in file order, while a file that shrinks, is replaced or goes must end the
 * following. FollowAfter has to run before the change under test, since it pins down which file
 * the name leads to at that moment.
 */
#include "tirview/core/file/file_follow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "record_files.h"
#include "tirview/core/file/buffer_file.h"

namespace tirview {
namespace {

using testing::AppendBytes;
using testing::BytesOf;
using testing::MakeRecords;
using testing::TempDir;

// A follower of `path` after its `loaded` records, while the name leads to the file there now:
// a second name of that file, kept aside, tells.
FileFollower FollowAfter(const std::filesystem::path& path, std::uint64_t loaded) {
  const std::filesystem::path kept = path.parent_path() / (path.filename().string() + ".kept");
  // The hard link keeps the original file in existence after its name is removed or taken over, so
  // there is still something to compare with. Creating it throws if the .kept name exists, so call
  // this once per path.
  std::filesystem::create_hard_link(path, kept);
  // Captured by copy: the callback is needed after this function returns, when the local kept is
  // gone. For a missing path the error_code overload returns false instead of throwing, which
  // counts as a different file.
  return FileFollower({path, RecordCount{loaded}}, [path, kept] {
    std::error_code error;
    return std::filesystem::equivalent(path, kept, error);
  });
}

std::vector<RawRecord> Look(FileFollower& follower, FollowState& state, std::size_t most = 1000) {
  std::vector<RawRecord> got;
  state = follower.Look(most, [&got](const RawRecord& raw) { got.push_back(raw); });
  return got;
}

TEST(FileFollowerTest, TakesWholeAppendedRecordsAndNoticesChanges) {
  // Each case: the file begins with 3 records, all taken; then `change` runs and one look is
  // made, then `after` and a second look.
  struct Case {
    const char* name;
    std::string change;  // bytes appended before the first look
    std::size_t first_look;
    FollowState first_state;
    std::string after;  // bytes appended before the second look
    std::size_t second_look;
    FollowState second_state;
  };
  const std::vector<RawRecord> more = MakeRecords(4, 100);
  const std::string two = BytesOf({more[0], more[1]});
  // The cut falls inside the second record: the first look gives 1 whole record and leaves 20
  // bytes, then split_b completes that record and adds a third, so the second look gives 2.
  const std::string split_a = BytesOf({more[0]}) + BytesOf({more[1]}).substr(0, 20);
  const std::string split_b = BytesOf({more[1]}).substr(20) + BytesOf({more[2]});
  const Case cases[] = {
      {"nothing appended", "", 0, FollowState::kFollowing, "", 0, FollowState::kFollowing},
      {"two records in one write", two, 2, FollowState::kFollowing, "", 0,
       FollowState::kFollowing},
      {"a record cut across the boundary", split_a, 1, FollowState::kFollowing, split_b, 2,
       FollowState::kFollowing},
      {"only a partial record", BytesOf({more[0]}).substr(0, 43), 0, FollowState::kFollowing,
       BytesOf({more[0]}).substr(43), 1, FollowState::kFollowing},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto path = dir.File("calls.buf", BytesOf(MakeRecords(3)));
    FileFollower follower = FollowAfter(path, 3);
    AppendBytes(path, c.change);
    FollowState state{};
    std::vector<RawRecord> got = Look(follower, state);
    EXPECT_EQ(state, c.first_state) << c.name;
    ASSERT_EQ(got.size(), c.first_look) << c.name;
    AppendBytes(path, c.after);
    const std::vector<RawRecord> later = Look(follower, state);
    EXPECT_EQ(state, c.second_state) << c.name;
    ASSERT_EQ(later.size(), c.second_look) << c.name;
    got.insert(got.end(), later.begin(), later.end());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, more[i].bytes) << c.name << " " << i;
    // Taken counts from the start of the file, loaded records included: the cut case ends at 3 + 1
    // + 2 = 6.
    EXPECT_EQ(follower.Taken().value, 3 + got.size()) << c.name;
  }
}

TEST(FileFollowerTest, EndsWhenTheFileShrinksIsReplacedOrGoes) {
  struct Case {
    const char* name;
    void (*change)(const std::filesystem::path&);
  };
  // Truncation keeps the same file, so its size must give it away. The replacement holds 5
  // records, more than the 3 taken, and by size alone would pass for growth.
  const Case cases[] = {
      {"truncated", [](const auto& p) { std::filesystem::resize_file(p, kRecordSize); }},
      {"replaced",
       [](const auto& p) {
         const auto other = p.parent_path() / "other.buf";
         AppendBytes(other, BytesOf(MakeRecords(5, 50)));
         std::filesystem::rename(other, p);
       }},
      {"deleted", [](const auto& p) { std::filesystem::remove(p); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto path = dir.File("calls.buf", BytesOf(MakeRecords(3)));
    FileFollower follower = FollowAfter(path, 3);
    FollowState state{};
    EXPECT_TRUE(Look(follower, state).empty());
    c.change(path);
    EXPECT_TRUE(Look(follower, state).empty()) << c.name;
    EXPECT_EQ(state, FollowState::kChanged) << c.name;
    // Records appended later are never taken.
    AppendBytes(path, BytesOf(MakeRecords(4, 9)));
    // The changed state must stick: the truncated file now has 1 + 4 = 5 records, past the 3
    // taken, yet none may be handed over.
    EXPECT_TRUE(Look(follower, state).empty()) << c.name;
    EXPECT_EQ(state, FollowState::kChanged) << c.name;
  }
}

TEST(FileFollowerTest, ALookTakesAtMostWhatItIsAskedAndSaysMoreWaits) {
  TempDir dir;
  const auto path = dir.File("calls.buf", BytesOf(MakeRecords(2)));
  FileFollower follower = FollowAfter(path, 2);
  AppendBytes(path, BytesOf(MakeRecords(5, 10)));
  FollowState state{};
  EXPECT_EQ(Look(follower, state, 3).size(), 3u);
  EXPECT_TRUE(follower.MoreWaiting());
  EXPECT_EQ(Look(follower, state, 3).size(), 2u);
  EXPECT_FALSE(follower.MoreWaiting());
}

// The new file's 4 records against 2 loaded look like an append, so identity must be checked on
// the very first look too.
TEST(FileFollowerTest, AFileReplacedBeforeTheFirstLookIsAChange) {
  TempDir dir;
  const auto path = dir.File("calls.buf", BytesOf(MakeRecords(2)));
  FileFollower follower = FollowAfter(path, 2);
  std::filesystem::rename(dir.File("new.buf", BytesOf(MakeRecords(4))), path);
  FollowState state{};
  EXPECT_TRUE(Look(follower, state).empty());
  EXPECT_EQ(state, FollowState::kChanged);
}

}  // namespace
}  // namespace tirview
