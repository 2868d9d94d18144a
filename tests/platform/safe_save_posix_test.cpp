// Saving against what another user or another program does meanwhile: links planted in shared
// folders, folders renamed or closed to new files, and what a temporary file is called.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "tirview/platform/safe_save.h"

namespace tirview::platform {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;   // nobody
constexpr uid_t kFolderOwner = 65533;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SafeSavePosixTest : public ::testing::Test {
 protected:
  fs::path Path(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

// A user who finds one after a crash can tell what it is and whose.
TEST_F(SafeSavePosixTest, TheTemporaryFileIsNamedAfterTheTargetAndTheProgram) {
  const fs::path target = Path("report.txt");
  std::vector<std::string> during;
  SafeSave(target, [&](const ByteWriter& write) {
    write("text");
    during = Names(target.parent_path());
  });
  ASSERT_EQ(during.size(), 1u);
  EXPECT_TRUE(std::regex_match(during[0], std::regex(R"(report\.txt\.tirview-[0-9a-z]+\.tmp)")))
      << during[0];
  EXPECT_EQ(Names(target.parent_path()), std::vector<std::string>{"report.txt"});
}

// The folder is held open: renamed half-way, it takes the new file (or, on a failure, keeps
// the old one) with no temporary file left in it, under either name.
TEST_F(SafeSavePosixTest, AFolderRenamedMeanwhileGetsTheFileAndNoTemporaryFile) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the save fails after the rename" : "the save ends well");
    const fs::path folder = Path(fails ? "a-fail" : "a-well");
    const fs::path moved = Path(fails ? "b-fail" : "b-well");
    fs::create_directory(folder);
    Write(folder / "out.txt", "old text");
    auto save = [&] {
      SafeSave(folder / "out.txt", [&](const ByteWriter& write) {
        write("new ");
        fs::rename(folder, moved);
        write("text");
        if (fails) throw std::runtime_error("stopped");
      });
    };
    if (fails)
      EXPECT_THROW(save(), std::runtime_error);
    else
      save();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(Names(moved), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(Read(moved / "out.txt"), fails ? "old text" : "new text");
  }
}

// The kernel's protected-symlinks rule, whether or not the system has it turned on: in a
// sticky folder anyone may write in, only the user's own links and the folder owner's lead
// anywhere. Owners are set with lchown, which needs root.
TEST_F(SafeSavePosixTest, ALinkInASharedFolderIsFollowedOnlyWhereTheKernelWouldFollowIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  };
  const Case kCases[] = {
      {"another user's link in a sticky shared folder", 01777, 0, kOtherUser, false},
      {"the user's own link there", 01777, kFolderOwner, 0, true},
      {"the folder owner's link there", 01777, kFolderOwner, kFolderOwner, true},
      {"another user's link in a shared folder that is not sticky", 0777, 0, kOtherUser, true},
      {"another user's link in a sticky folder only its owner writes", 01755, 0, kOtherUser, true},
  };
  fs::create_directory(Path("home"));
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path victim = Path("home") / ("victim" + std::to_string(n));
    Write(victim, "the victim's own text");
    const fs::path shared = Path(("shared" + std::to_string(n++)).c_str());
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, 0), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    const fs::path link = shared / "report.txt";
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, 0), 0);
    auto save = [&] { SafeSave(link, [](const ByteWriter& write) { write("new text"); }); };
    if (c.followed) {
      save();
      EXPECT_EQ(Read(victim), "new text");
    } else {
      try {
        save();
        ADD_FAILURE() << "the link was followed";
      } catch (const SaveError& error) {
        EXPECT_EQ(error.kind(), SaveErrorKind::kUnsafeLink);
        EXPECT_EQ(error.Text(), QStringLiteral("Не могу сохранить по ссылке \\\"%1\\\": её "
                                               "оставил другой пользователь в общей папке")
                                    .arg(QString::fromStdString(link.string())));
      }
      EXPECT_EQ(Read(victim), "the victim's own text");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(shared), std::vector<std::string>{"report.txt"});
  }
}

// Runs `work` as a user to whom permissions apply: this process when it is not root, else a
// child that has become nobody. The exit status of `work` comes back.
int AsOrdinaryUser(const std::function<int()>& work) {
  if (::geteuid() != 0) return work();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) std::_Exit(100);
    std::_Exit(work());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// Writing the old file in place could leave neither text, so the save is refused, naming the
// folder, and the old file is left as it was.
TEST_F(SafeSavePosixTest, AFolderThatTakesNoNewFileLeavesTheOldFileAsItWas) {
  ASSERT_EQ(::chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
  const fs::path folder = Path("closed");
  fs::create_directory(folder);
  Write(folder / "out.txt", "old text");
  ASSERT_EQ(::chmod((folder / "out.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const int status = AsOrdinaryUser([&] {
    try {
      SafeSave(folder / "out.txt", [](const ByteWriter& write) { write("new text"); });
    } catch (const SaveError& error) {
      const QString expected =
          QStringLiteral("Не могу создать временный файл в папке \\\"%1\\\", файл оставлен как "
                         "был. В доступе к файлу отказано")
              .arg(QString::fromStdString(folder.string()));
      if (error.kind() != SaveErrorKind::kNoTemporary) return 1;
      return error.Text() == expected ? 0 : 2;
    }
    return 3;
  });
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(status, 0) << "1: another failure, 2: another text, 3: saved";
  EXPECT_EQ(Read(folder / "out.txt"), "old text");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"out.txt"});
}

}  // namespace
}  // namespace tirview::platform
