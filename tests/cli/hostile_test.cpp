// tirdump against inputs and outputs that are not plain files, or not the files they seem to
// be: nothing may wait for ever, and nothing may be replaced or lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "tirview/core/record/record.h"

namespace tirview::testing {
namespace {

const std::string kReadFault = READ_FAULT_PATH;

std::string Expected() { return ReadFile(std::string(CLI_FIXTURE_DIR) + "/fixture.expected.txt"); }

// The fixture copied into `dir`, so that the test may link to it and check it is untouched.
std::string CopyOfFixture(const TempDir& dir) {
  WriteFile(dir / "calls.buf", ReadFile(kFixture));
  return dir / "calls.buf";
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool IsRoot() { return ::geteuid() == 0; }

// The names in `folder`, sorted.
std::vector<std::string> TempDirNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// --- Inputs ---------------------------------------------------------------------------------

// Binds a socket to `path`; the file stays when the socket is closed.
void MakeSocketFile(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

struct InputCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // the input's path
  std::string text;
};

// A FIFO with no writer would hold an open for ever; a device or a socket has no records.
TEST(TirdumpInput, AnythingButARegularFileIsRefusedAtOnce) {
  const std::string denied = "В доступе к файлу отказано";
  const std::vector<InputCase> cases = {
      {"a FIFO",
       [](const TempDir& dir) {
         EXPECT_EQ(::mkfifo((dir / "calls.fifo").c_str(), 0644), 0);
         return dir / "calls.fifo";
       },
       denied},
      {"a socket",
       [](const TempDir& dir) {
         MakeSocketFile(dir / "calls.sock");
         return dir / "calls.sock";
       },
       denied},
      {"a character device", [](const TempDir&) { return std::string("/dev/null"); }, denied},
      {"a folder", [](const TempDir& dir) { return dir / ""; }, denied},
      {"a missing file", [](const TempDir& dir) { return dir / "missing.buf"; }, "Файл не найден"},
      {"a file in a missing folder", [](const TempDir& dir) { return dir / "none/calls.buf"; },
       "Неверное имя файла"},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = c.make(dir);
    const ProcessResult r = Tirdump({input});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tirdump: " + input + ": " + c.text + "\n");
  }
}

// --- Outputs --------------------------------------------------------------------------------

struct OutputCase {
  const char* name;
  std::function<std::string(const TempDir&, const std::string& input)> make;  // the -o name
  std::string error;  // after "tirdump: NAME: "; empty when the dump is to succeed
  std::function<void(const TempDir&, const std::string& target)> check;
};

const std::string kSameAsInput = "Файл вывода совпадает с входным файлом";

void ExpectInputUntouched(const TempDir& dir) {
  EXPECT_TRUE(ReadFile(dir / "calls.buf") == ReadFile(kFixture));
}

TEST(TirdumpOutput, ATargetIsWrittenWhereItLeadsOrRefused) {
  const std::vector<OutputCase> cases = {
      {"the input itself", [](const TempDir&, const std::string& input) { return input; },
       kSameAsInput,
       [](const TempDir& dir, const std::string&) {
         ExpectInputUntouched(dir);
         EXPECT_EQ(dir.Names(), std::vector<std::string>{"calls.buf"});
       }},
      {"a symbolic link to the input",
       [](const TempDir& dir, const std::string& input) {
         std::filesystem::create_symlink(input, dir / "link.txt");
         return dir / "link.txt";
       },
       kSameAsInput,
       [](const TempDir& dir, const std::string& target) {
         ExpectInputUntouched(dir);
         EXPECT_TRUE(S_ISLNK(StatOf(target).st_mode));
       }},
      {"a hard link to the input",
       [](const TempDir& dir, const std::string& input) {
         std::filesystem::create_hard_link(input, dir / "hard.txt");
         return dir / "hard.txt";
       },
       kSameAsInput,
       [](const TempDir& dir, const std::string&) {
         ExpectInputUntouched(dir);
         EXPECT_EQ(StatOf(dir / "calls.buf").st_nlink, 2u);
       }},
      {"a name that is not UTF-8",
       [](const TempDir& dir, const std::string&) { return dir / "out\xFF.txt"; }, "",
       [](const TempDir& dir, const std::string&) {
         EXPECT_EQ(dir.Names(), (std::vector<std::string>{"calls.buf", "out\xFF.txt"}));
         EXPECT_EQ(ReadFile(dir / "out\xFF.txt"), Expected());
       }},
      {"a symbolic link to an old file",
       [](const TempDir& dir, const std::string&) {
         WriteFile(dir / "old.txt", "old text");
         std::filesystem::create_symlink("old.txt", dir / "link.txt");
         return dir / "link.txt";
       },
       "",
       [](const TempDir& dir, const std::string& target) {
         EXPECT_TRUE(S_ISLNK(StatOf(target).st_mode));
         EXPECT_EQ(ReadFile(dir / "old.txt"), Expected());
         EXPECT_EQ(dir.Names(), (std::vector<std::string>{"calls.buf", "link.txt", "old.txt"}));
       }},
      {"a symbolic link to a file not there yet",
       [](const TempDir& dir, const std::string&) {
         std::filesystem::create_symlink(dir / "new.txt", dir / "link.txt");
         return dir / "link.txt";
       },
       "",
       [](const TempDir& dir, const std::string& target) {
         EXPECT_TRUE(S_ISLNK(StatOf(target).st_mode));
         EXPECT_EQ(ReadFile(dir / "new.txt"), Expected());
       }},
      {"a folder", [](const TempDir& dir, const std::string&) { return dir / ""; },
       "В доступе к файлу отказано",
       [](const TempDir& dir, const std::string&) {
         EXPECT_EQ(dir.Names(), std::vector<std::string>{"calls.buf"});
       }},
      {"a file in a missing folder",
       [](const TempDir& dir, const std::string&) { return dir / "none/out.txt"; },
       "Неверное имя файла",
       [](const TempDir& dir, const std::string&) {
         EXPECT_EQ(dir.Names(), std::vector<std::string>{"calls.buf"});
       }},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = CopyOfFixture(dir);
    const std::string target = c.make(dir, input);
    const ProcessResult r = Tirdump({"-o", target, input});
    EXPECT_EQ(r.out, "");
    if (c.error.empty()) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, "tirdump: " + target + ": " + c.error + "\n");
    }
    c.check(dir, target);
  }
}

// A device node of our own, the same device as /dev/null: were it replaced by a file, as root
// would replace the system's own, it would show here.
TEST(TirdumpOutput, ADeviceIsWrittenNotReplaced) {
  if (!IsRoot()) GTEST_SKIP() << "making a device node needs root";
  TempDir dir;
  const std::string node = dir / "null";
  ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const ProcessResult r = Tirdump({"-o", node, kFixture});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const struct stat st = StatOf(node);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"null"});
}

TEST(TirdumpOutput, AFifoGivesItsReaderEveryLine) {
  TempDir dir;
  const std::string fifo = dir / "lines.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A second name for the FIFO lets the reader go should tirdump not write to it.
  std::filesystem::create_hard_link(fifo, dir / "same.fifo");
  std::string got;
  // Whichever opens first, the reader or tirdump, waits for the other.
  std::thread reader([&] { got = ReadFile(fifo); });
  const ProcessResult r = Tirdump({"-o", fifo, kFixture});
  if (const int fd = ::open((dir / "same.fifo").c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
    ::close(fd);
  reader.join();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(got, Expected());
  EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
}

// Waits until the child is held in the open of a FIFO, as the kernel tells; false when it
// does not tell.
bool WaitUntilWaitingForAReader(int pid) {
  const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    if (ReadFile(wchan) == "wait_for_partner") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(TirdumpOutput, CtrlCEndsTheWaitForAFifosReader) {
  TempDir dir;
  const std::string fifo = dir / "lines.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  StartedProcess child({kTirdump, "-o", fifo, kFixture});
  if (!WaitUntilWaitingForAReader(child.Pid()))
    GTEST_SKIP() << "the kernel does not tell where a process waits";
  child.Signal(SIGINT);
  const ProcessResult r = child.Finish();
  EXPECT_EQ(r.exit_code, -SIGINT);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"lines.fifo"});
}

// /dev/stdout leads to whatever the standard output is; a file there is appended to, as it
// was opened, and never replaced.
TEST(TirdumpOutput, DevStdoutWritesToTheStandardOutput) {
  const ProcessResult captured = Tirdump({"-o", "/dev/stdout", kFixture});
  EXPECT_EQ(captured.exit_code, 0);
  EXPECT_EQ(captured.err, "");
  EXPECT_EQ(captured.out, Expected());

  TempDir dir;
  WriteFile(dir / "log.txt", "kept\r\n");
  ProcessOptions append;
  append.stdout_path = dir / "log.txt";
  append.stdout_append = true;
  const ProcessResult appended = Tirdump({"-o", "/dev/fd/1", kFixture}, append);
  EXPECT_EQ(appended.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "log.txt"), "kept\r\n" + Expected());

  StartedProcess piped({kTirdump, "-o", "/dev/stdout", kFixture});
  const ProcessResult through_pipe = piped.Finish();
  EXPECT_EQ(through_pipe.exit_code, 0);
  EXPECT_EQ(through_pipe.out, Expected());
}

// The dump reads records appended meanwhile: its own lines would come back as records.
TEST(TirdumpOutput, StandardOutputAppendingToTheInputIsRefused) {
  TempDir dir;
  const std::string input = CopyOfFixture(dir);
  ProcessOptions onto_input;
  onto_input.stdout_path = input;
  onto_input.stdout_append = true;
  for (const std::vector<std::string>& inputs :
       {std::vector<std::string>{input}, std::vector<std::string>{kFixture, input}}) {
    const ProcessResult r = Tirdump(inputs, onto_input);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tirdump: stdout: " + kSameAsInput + "\n");
    ExpectInputUntouched(dir);
  }
}

// Root may write any file: it keeps the file as it was, read-only and someone else's. Anyone
// else is refused it, as a plain write would refuse.
TEST(TirdumpOutput, AReadOnlyFileKeepsItsModeAndOwnerOrIsRefused) {
  TempDir dir;
  const std::string target = dir / "old.txt";
  WriteFile(target, "old text");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  if (IsRoot()) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  const ProcessResult r = Tirdump({"-o", target, kFixture});
  const struct stat st = StatOf(target);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.txt"});
  if (IsRoot()) {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(ReadFile(target), Expected());
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  } else {
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tirdump: " + target + ": В доступе к файлу отказано\n");
    EXPECT_EQ(ReadFile(target), "old text");
  }
}

// The command that runs a program as someone to whom a folder's permissions apply: nothing
// for an ordinary user, setpriv to nobody for root; none when root has no setpriv.
std::optional<std::vector<std::string>> AsOrdinaryUser() {
  if (!IsRoot()) return std::vector<std::string>{};
  for (const char* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (::access(setpriv, X_OK) == 0)
      return std::vector<std::string>{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  return std::nullopt;
}

// Written in place, the old file would be lost to any failure half-way; it is left as it was
// and the folder named instead.
TEST(TirdumpOutput, AFileInAFolderClosedToNewFilesIsLeftAsItWas) {
  const auto as_user = AsOrdinaryUser();
  if (!as_user) GTEST_SKIP() << "no setpriv to run tirdump as nobody";
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), kTirdump);
    args.insert(args.begin(), as_user->begin(), as_user->end());
    return RunProcess(args);
  };
  if (run({"--version"}).exit_code != 0)
    GTEST_SKIP() << "nobody may not run tirdump where it was built";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string input = CopyOfFixture(dir);
  const std::string folder = dir / "read-only";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  WriteFile(folder + "/out.txt", "old text");
  ASSERT_EQ(::chmod((folder + "/out.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

  const ProcessResult r = run({"-o", folder + "/out.txt", input});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + folder + "/out.txt: Не могу создать временный файл в папке \\\"" +
                       folder + "\\\", файл оставлен как был. В доступе к файлу отказано\n");
  EXPECT_EQ(ReadFile(folder + "/out.txt"), "old text");

  const ProcessResult fresh = run({"-o", folder + "/new.txt", input});
  EXPECT_EQ(fresh.exit_code, 1);
  EXPECT_EQ(fresh.err, "tirdump: " + folder + "/new.txt: В доступе к файлу отказано\n");
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);  // so that the folder can be removed
  EXPECT_EQ(TempDirNames(folder), std::vector<std::string>{"out.txt"});
}

// A link another user left in a shared sticky folder (/tmp, say) may lead to any file of the
// user's: it is not followed, as the kernel's protected-symlinks rule would not follow it.
TEST(TirdumpOutput, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  const auto as_user = AsOrdinaryUser();
  if (!IsRoot() || !as_user) GTEST_SKIP() << "planting a link as another user needs root";
  TempDir dir;
  const std::string input = CopyOfFixture(dir);
  WriteFile(dir / "profile", "the victim's own text");
  const std::string shared = dir / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::vector<std::string> plant = *as_user;
  plant.insert(plant.end(), {"/bin/ln", "-s", dir / "profile", shared + "/report.txt"});
  ASSERT_EQ(RunProcess(plant).exit_code, 0);
  ASSERT_EQ(StatOf(shared + "/report.txt").st_uid, 65534u);

  const ProcessResult r = Tirdump({"-o", shared + "/report.txt", input});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + shared + "/report.txt: Не могу сохранить по ссылке \\\"" + shared +
                       "/report.txt\\\": её оставил другой пользователь в общей папке\n");
  EXPECT_EQ(ReadFile(dir / "profile"), "the victim's own text");
  EXPECT_TRUE(S_ISLNK(StatOf(shared + "/report.txt").st_mode));
  EXPECT_EQ(TempDirNames(shared), std::vector<std::string>{"report.txt"});
}

// A full disk: a tmpfs of 1 MB, far less than the lines. The old file stays whole and the
// temporary file goes.
TEST(TirdumpOutput, AFullDiskKeepsTheOldFileWholeAndLeavesNoTemporaryFile) {
  if (!IsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  ASSERT_EQ(RunProcess({kTirgen, "100000", dir / "calls.buf"}).exit_code, 0);
  const std::string disk = dir / "disk";
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  if (RunProcess({"/bin/mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk}).exit_code != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  WriteFile(disk + "/old.txt", "old text");
  const ProcessResult r = Tirdump({"-o", disk + "/old.txt", dir / "calls.buf"});
  const std::string old_text = ReadFile(disk + "/old.txt");
  const std::vector<std::string> names = TempDirNames(disk);
  RunProcess({"/bin/umount", disk});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + disk + "/old.txt: Диск полон\n");
  EXPECT_EQ(old_text, "old text");
  EXPECT_EQ(names, std::vector<std::string>{"old.txt"});
}

// A file size limit makes the system refuse writes past it with EFBIG, even for root.
TEST(TirdumpOutput, AFileTooLargeForTheSystemFailsAndKeepsTheOldFile) {
  TempDir dir;
  ASSERT_EQ(RunProcess({kTirgen, "1000", dir / "calls.buf"}).exit_code, 0);
  WriteFile(dir / "old.txt", "old text");
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);  // inherited: EFBIG comes instead
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const ProcessResult r = Tirdump({"-o", dir / "old.txt", dir / "calls.buf"});
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + dir / "old.txt" + ": Диск полон\n");
  EXPECT_EQ(ReadFile(dir / "old.txt"), "old text");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"calls.buf", "old.txt"}));
}

// --- Reads that stop short -------------------------------------------------------------

// The byte offset `lines` lines into `text`, their line breaks included.
std::size_t EndOfLines(const std::string& text, std::size_t lines) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    at = text.find("\r\n", at);
    if (at == std::string::npos) return text.size();
    at += 2;
  }
  return at;
}

constexpr std::size_t kGoodRecords = 40000;

// Options that make tirdump's reads stop inside the record after the good ones, the way
// `variable` tells read_fault.cpp. The sanitizers' runtimes accept being loaded after it.
ProcessOptions ReadsStoppingAfterTheGoodRecords(const std::string& variable) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  ProcessOptions options;
  options.env = {
      "LD_PRELOAD=" + kReadFault, variable + "=" + std::to_string(kGoodRecords * kRecordSize + 10),
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  return options;
}

// A small file is read record by record, a large one in chunks on worker threads: either way
// every record before the bad spot is written before the error is told.
class ReadFault : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProcess({kTirgen, std::to_string(GetParam()), input_}).exit_code, 0);
    full_ = Tirdump({input_}).out;
  }

  TempDir dir_;
  const std::string input_ = dir_ / "calls.buf";
  std::string full_;
  const ProcessOptions faulty_ = ReadsStoppingAfterTheGoodRecords("TIRVIEW_READ_FAULT_AT");
};

TEST_P(ReadFault, EveryLineReadBeforeTheErrorIsWrittenFirst) {
  const ProcessResult r = Tirdump({input_}, faulty_);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + input_ + ": Ошибка ввода/вывода 1117\n");
  const std::size_t good = EndOfLines(full_, kGoodRecords);
  EXPECT_EQ(r.out.size(), good);
  EXPECT_TRUE(full_.compare(0, good, r.out) == 0);
}

// Among several files, the lines before the bad spot come in the file's turn, the error is told
// and the next file goes on, whether the file was read ahead of its turn or in it.
TEST_P(ReadFault, AFileFailingAmongOthersKeepsItsTurn) {
  const ProcessResult r = Tirdump({input_, kFixture, input_}, faulty_);
  EXPECT_EQ(r.exit_code, 1);
  const std::string told = "tirdump: " + input_ + ": Ошибка ввода/вывода 1117\n";
  EXPECT_EQ(r.err, told + told);
  const std::string good = full_.substr(0, EndOfLines(full_, kGoodRecords));
  EXPECT_TRUE(r.out == good + Expected() + good);
}

TEST_P(ReadFault, AnOutputFileIsNotReplaced) {
  WriteFile(dir_ / "old.txt", "old text");
  const ProcessResult r = Tirdump({"-o", dir_ / "old.txt", input_}, faulty_);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tirdump: " + input_ + ": Ошибка ввода/вывода 1117\n");
  EXPECT_EQ(ReadFile(dir_ / "old.txt"), "old text");
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"calls.buf", "old.txt"}));
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarge, ReadFault, ::testing::Values(50000, 200000));

// The chunk that meets the end comes back while the workers still read the chunks after it:
// they must be gone before the file is closed (ThreadSanitizer tells when they are not).
TEST(TirdumpThreads, AFileCutWhileTheyReadEndsWithItsLastWholeRecord) {
  TempDir dir;
  const std::string input = dir / "calls.buf";
  ASSERT_EQ(RunProcess({kTirgen, "200000", input}).exit_code, 0);
  const std::string full = Tirdump({input}).out;
  const ProcessResult r = Tirdump({input}, ReadsStoppingAfterTheGoodRecords("TIRVIEW_READ_END_AT"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const std::size_t good = EndOfLines(full, kGoodRecords);
  EXPECT_EQ(r.out.size(), good);
  EXPECT_TRUE(full.compare(0, good, r.out) == 0);
}

// --- Limits of the process --------------------------------------------------------------

// `args` run under the shell's `limit` (a ulimit option and its value) set first.
ProcessResult TirdumpLimited(const std::string& limit, const std::vector<std::string>& args) {
  std::vector<std::string> shell{"/bin/sh", "-c", "ulimit " + limit + " && exec \"$@\"", "sh",
                                 kTirdump};
  shell.insert(shell.end(), args.begin(), args.end());
  return RunProcess(shell);
}

TEST(TirdumpLimits, AWritePastTheFileSizeLimitFailsWithItsLineAndLeavesTheOldFile) {
  TempDir dir;
  WriteFile(dir / "out.txt", "old text");
  // One block of 512 bytes: the fixture's text is longer.
  ASSERT_GT(Expected().size(), 512u);
  const ProcessResult r = TirdumpLimited("-f 1", {"-o", dir / "out.txt", kFixture});
  EXPECT_EQ(r.exit_code, 1) << "a signal ended it: " << r.exit_code;
  EXPECT_EQ(r.err, "tirdump: " + dir / "out.txt" + ": Диск полон\n");
  EXPECT_EQ(ReadFile(dir / "out.txt"), "old text");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
}

// Under any limit of the address space tirdump either does its work or says that memory ran
// out; it never dies of it. (Below some limit the system cannot even start it.)
TEST(TirdumpLimits, OutOfMemoryIsToldWhateverTheLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer holds far more address space than any limit";
#endif
  TempDir dir;
  // Large enough for the threaded path, whose threads each need room for a stack.
  const std::string input = dir / "calls.buf";
  ASSERT_EQ(RunProcess({kTirgen, "200000", input}).exit_code, 0);
  const std::string output = dir / "out.txt";
  const std::string told = "tirdump: " + input + ": Недостаточно памяти\n";
  int told_count = 0;
  for (int megabytes = 40; megabytes <= 400; megabytes += 20) {
    const ProcessResult r =
        TirdumpLimited("-v " + std::to_string(megabytes * 1024), {"-o", output, input});
    SCOPED_TRACE(megabytes);
    if (r.exit_code == 127) continue;  // the program could not be loaded at all
    ASSERT_GE(r.exit_code, 0) << "a signal ended it: " << r.err;
    if (r.exit_code == 1) {
      EXPECT_EQ(r.err, told);
      ++told_count;
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
    }
  }
  EXPECT_GT(told_count, 0) << "memory never ran out";
}

}  // namespace
}  // namespace tirview::testing
