// The one way files are written: streamed blocks, an old file kept whole on any failure.
#include "tirview/platform/safe_save.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <fcntl.h>

#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "file_bytes.h"

namespace tirview::platform {
namespace {

namespace fs = std::filesystem;

std::size_t FilesIn(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class SafeSaveTest : public ::testing::Test {
 protected:
  fs::path Path(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

TEST_F(SafeSaveTest, BlocksArriveInOrderAndReplaceTheOldFile) {
  const fs::path target = Path("out.txt");
  Write(target, "old text that is longer than the new one");
  SafeSave(target, [](const ByteWriter& write) {
    for (int i = 0; i < 1000; ++i) write(std::to_string(i) + ",");
    write("");
  });
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += std::to_string(i) + ",";
  EXPECT_EQ(Read(target), expected);
  EXPECT_EQ(FilesIn(target.parent_path()), 1u);
}

// Whatever stops the producer, the bytes already handed over never reach the old file.
TEST_F(SafeSaveTest, AProducerThatThrowsLeavesTheOldFileWholeAndNoTemporaryFile) {
  const fs::path target = Path("out.txt");
  Write(target, "old text");
  EXPECT_THROW(SafeSave(target,
                        [](const ByteWriter& write) {
                          write("new bytes");
                          throw std::runtime_error("stopped");
                        }),
               std::runtime_error);
  EXPECT_EQ(Read(target), "old text");
  EXPECT_EQ(FilesIn(target.parent_path()), 1u);
  EXPECT_THROW(SafeSave(Path("new.txt"), [](const ByteWriter&) { throw 7; }), int);
  EXPECT_EQ(FilesIn(target.parent_path()), 1u);
}

#ifndef _WIN32
// A private file stays private, from its first byte on.
TEST_F(SafeSaveTest, AnOldFilesPermissionsAreKept) {
  const fs::path target = Path("private.txt");
  Write(target, "secret");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  SafeSave(target, [&target](const ByteWriter& write) {
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
      EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << entry.path();
    write("new secret");
  });
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Read(target), "new secret");
}

#endif

TEST_F(SafeSaveTest, TheInputIsRefusedBeforeAnythingIsProduced) {
  const fs::path input = Path("calls.buf");
  Write(input, "records");
  fs::create_hard_link(input, Path("other-name.txt"));
  SafeSaveOptions options;
  options.inputs = {Path("another.buf"), input};
  bool produced = false;
  try {
    SafeSave(
        Path("other-name.txt"), [&produced](const ByteWriter&) { produced = true; }, options);
    ADD_FAILURE() << "nothing thrown";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.kind(), SaveErrorKind::kSameAsInput);
    EXPECT_EQ(error.code(), io_code::kAccessDenied);
    EXPECT_STREQ(error.what(), "Файл вывода совпадает с входным файлом");
  }
  EXPECT_FALSE(produced);
  EXPECT_EQ(Read(input), "records");
}

// The same places give the same codes on every system, and the system's own error and text.
TEST_F(SafeSaveTest, APathThatCannotBeMadeTellsWhy) {
  Write(Path("file.txt"), "a file, not a folder");
  fs::create_directory(Path("folder"));
  const struct {
    const char* name;
    int io_code;
  } kCases[] = {
      {"none/out.txt", 3},      // a missing folder
      {"file.txt/out.txt", 3},  // a file used as a folder
      {"folder", 5},            // a folder as the file
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      SafeSave(Path(c.name), [](const ByteWriter& write) { write("x"); });
      ADD_FAILURE() << "nothing thrown";
    } catch (const SaveError& error) {
      EXPECT_EQ(error.kind(), SaveErrorKind::kCannotCreate);
      EXPECT_NE(error.system_error(), 0);
      EXPECT_FALSE(error.Text().isEmpty());
      EXPECT_EQ(SaveErrorIoCode(error, Path(c.name)), c.io_code);
    }
  }
  EXPECT_EQ(Read(Path("file.txt")), "a file, not a folder");
  EXPECT_EQ(FilesIn(Path("")), 2u);
}

// A name the system keeps for a device is written to, never replaced by a file.
TEST_F(SafeSaveTest, TheNullDeviceIsWrittenDirectly) {
#ifdef _WIN32
  const fs::path null_device = Path("NUL");  // reserved in every folder
  const fs::path plain_null = "NUL";
#else
  const fs::path null_device = "/dev/null";
  const fs::path plain_null = "/dev/null";
#endif
  for (const fs::path& target : {null_device, plain_null}) {
    SCOPED_TRACE(target.string());
    SafeSave(target, [](const ByteWriter& write) { write("into nothing"); });
  }
  EXPECT_EQ(FilesIn(Path("")), 0u);
}

#ifndef _WIN32
TEST_F(SafeSaveTest, FailuresTellTheirKindTheSystemsErrorAndItsCode) {
  try {
    SafeSave(Path("none/out.txt"), [](const ByteWriter&) {});
    ADD_FAILURE() << "nothing thrown";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.kind(), SaveErrorKind::kCannotCreate);
    EXPECT_EQ(error.system_error(), ENOENT);
    EXPECT_EQ(error.code(), io_code::kFileNotFound);
    EXPECT_FALSE(error.Text().isEmpty());
  }
  // Root writes into /dev itself: a node of its own stands in for /dev/full, so a fault
  // could never replace the system's.
  fs::path full = "/dev/full";
  if (::geteuid() == 0) {
    full = Path("full");
    ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  }
  if (!fs::is_character_file(full)) GTEST_SKIP() << "no /dev/full here";
  try {
    SafeSave(full, [](const ByteWriter& write) { write("x"); });
    ADD_FAILURE() << "nothing thrown";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.kind(), SaveErrorKind::kWriteFailed);
    EXPECT_EQ(error.system_error(), ENOSPC);
    EXPECT_EQ(error.code(), io_code::kDiskFull);
  }
  EXPECT_TRUE(fs::is_character_file(full));
}
#endif

// A cancel turned on from elsewhere ends the save at the next block, the old file whole.
TEST_F(SafeSaveTest, ACancelledSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const fs::path target = Path("out.txt");
  Write(target, "old text");
  std::atomic<bool> cancel{false};
  SafeSaveOptions options;
  options.cancel = &cancel;
  try {
    SafeSave(
        target,
        [&cancel](const ByteWriter& write) {
          write("new bytes");
          cancel = true;
          write("more bytes");
          ADD_FAILURE() << "the write after the cancel went on";
        },
        options);
    ADD_FAILURE() << "the save was not cancelled";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.kind(), SaveErrorKind::kCancelled);
  }
  EXPECT_EQ(Read(target), "old text");
  EXPECT_EQ(FilesIn(target.parent_path()), 1u);
}

#ifndef _WIN32
// A FIFO whose reader stopped reading holds the write; a cancel still ends it.
TEST_F(SafeSaveTest, AWriteIntoAStuckFifoEndsSoonAfterACancel) {
  const fs::path fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::atomic<bool> cancel{false};
  SafeSaveOptions options;
  options.cancel = &cancel;
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    SafeSave(
        fifo,
        [](const ByteWriter& write) {
          const std::string block(1 << 20, 'x');  // far more than the pipe holds
          for (;;) write(block);
        },
        options);
    ADD_FAILURE() << "the save was not cancelled";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.kind(), SaveErrorKind::kCancelled);
  }
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}
#endif

}  // namespace
}  // namespace tirview::platform
