// The buffer file: whole records only, sizes asked afresh, positional reads, 64-bit offsets.
#include "tirview/core/file/buffer_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "record_files.h"
#include "tirview/core/file/io_error.h"
#include "tirview/core/record/record.h"

namespace tirview {
namespace {

namespace fs = std::filesystem;
using namespace tirview::testing;

// --- The buffer file -----------------------------------------------------------------------

class BufferFileTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so files of one test are not seen by
  // another. A BufferFile local to a test body is destroyed before this member.
  TempDir dir_;
};

// The read must throw IoError with both this code and this text; an exception of another type
// leaves the helper and fails the test.
void ExpectReadPastEnd(BufferFile& file) {
  RawRecord raw;
  try {
    file.ReadRecord(raw);
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), 100);
    EXPECT_STREQ(error.what(), "Чтение за окончанием файла");
  }
}

TEST_F(BufferFileTest, ReadsWholeRecordsAndNeverTheTail) {
  const auto records = MakeRecords(3);
  // The tail is 43 bytes, one short of a record: 3 * 44 + 43 = 175 bytes still count as 3 records.
  BufferFile file(dir_.File("tail.buf", BytesOf(records) + std::string(43, '\x55')));
  EXPECT_EQ(file.SizeInRecords(), RecordCount{3});
  RawRecord raw;
  for (std::uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file.PositionInRecords(), RecordCount{i});
    file.ReadRecord(raw);
    EXPECT_EQ(raw.bytes, records[i].bytes);
  }
  EXPECT_EQ(file.PositionInRecords(), RecordCount{3});
  ExpectReadPastEnd(file);
}

TEST_F(BufferFileTest, SizeFollowsTheFileAsOthersWriteIt) {
  const fs::path path = dir_.File("grow.buf", BytesOf(MakeRecords(2)));
  BufferFile file(path);
  RawRecord raw;
  file.ReadRecord(raw);
  file.ReadRecord(raw);
  // 88 + 20 = 108 bytes, still two whole records.
  AppendBytes(path, std::string(20, '\0'));
  EXPECT_EQ(file.SizeInRecords(), RecordCount{2});
  const auto third = MakeRecord(77);
  // 24 bytes complete the third record and 20 more begin a fourth: 152 bytes, of which 132 are
  // whole records.
  AppendBytes(path, BytesOf({third}).substr(0, 24) + std::string(20, '\0'));
  EXPECT_EQ(file.SizeInRecords(), RecordCount{3});
  // The read-ahead ended at the second record, so the third is read as it stands now.
  file.ReadRecord(raw);
  // The third record starts with the 20 zeros appended first; the 24 bytes taken from `third` only
  // fill its rest.
  EXPECT_EQ(std::string(raw.bytes.begin(), raw.bytes.begin() + 20), std::string(20, '\0'));
  // One record is left while the position stands at 3, so the next read lies past the end.
  fs::resize_file(path, 44);
  EXPECT_EQ(file.SizeInRecords(), RecordCount{1});
  ExpectReadPastEnd(file);
}

TEST_F(BufferFileTest, ReadAheadSpansManyBlocks) {
  const auto records = MakeRecords(5000);
  BufferFile file(dir_.File("blocks.buf", BytesOf(records)));
  RawRecord raw;
  // A record lost or repeated where one block gives way to the next stops the test at the first
  // mismatch.
  for (const RawRecord& expected : records) {
    file.ReadRecord(raw);
    ASSERT_EQ(raw.bytes, expected.bytes);
  }
  ExpectReadPastEnd(file);
}

// Reads `count` records at most from `position` with ReadRecordsAt; the records that came.
std::vector<RawRecord> ReadBlock(const BufferFile& file, std::uint64_t position,
                                 std::size_t count) {
  std::vector<RawRecord> block(count);
  // The call returns how many records it filled; the rest of the buffer is cut off, down to an
  // empty vector at the end of the file.
  block.resize(file.ReadRecordsAt(RecordCount{position}, block));
  return block;
}

// Half-open, `from` included and `to` not; both must lie within `records`, with `from` no greater
// than `to`.
std::vector<RawRecord> Slice(const std::vector<RawRecord>& records, std::size_t from,
                             std::size_t to) {
  return {records.begin() + static_cast<std::ptrdiff_t>(from),
          records.begin() + static_cast<std::ptrdiff_t>(to)};
}

void ExpectRecords(const std::vector<RawRecord>& got, const std::vector<RawRecord>& want) {
  // Equal sizes keep `want[i]` in range below. A mismatch leaves only this helper, and the calling
  // test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, want[i].bytes) << i;
}

TEST_F(BufferFileTest, BlocksAtAPositionHoldWholeRecordsAsFarAsTheFileReaches) {
  const auto records = MakeRecords(5);
  const fs::path path = dir_.File("block.buf", BytesOf(records) + std::string(43, '\x55'));
  const BufferFile file(path);
  ExpectRecords(ReadBlock(file, 1, 3), Slice(records, 1, 4));
  ExpectRecords(ReadBlock(file, 3, 10), Slice(records, 3, 5));  // the tail stays unread
  // Position 5 has only the 43 tail bytes and 1000 has nothing: both give an empty block, where
  // ReadRecord would throw.
  EXPECT_TRUE(ReadBlock(file, 5, 10).empty());
  EXPECT_TRUE(ReadBlock(file, 1000, 10).empty());
  // The file as it stands now, whatever length was known: grown, then cut short.
  const auto more = MakeRecords(2, 100);
  // Cutting the tail first puts the appended records on a record boundary, at byte 220.
  fs::resize_file(path, 5 * kRecordSize);
  AppendBytes(path, BytesOf(more));
  ExpectRecords(ReadBlock(file, 4, 10), {records[4], more[0], more[1]});
  // 98 bytes: two records and 10 bytes over.
  fs::resize_file(path, 2 * kRecordSize + 10);
  ExpectRecords(ReadBlock(file, 0, 10), Slice(records, 0, 2));
  // ReadRecordsAt neither moves the sequential position nor renews the known size, which is still
  // the 5 records found on opening although the file now holds 2.
  EXPECT_EQ(file.PositionInRecords(), RecordCount{0});
  EXPECT_EQ(file.KnownSizeInRecords(), RecordCount{5});
}

TEST_F(BufferFileTest, ThreadsReadBlocksAtOnce) {
  constexpr std::size_t kThreads = 4;
  constexpr std::size_t kBlock = 700;
  const auto records = MakeRecords(kThreads * 3 * kBlock);
  const BufferFile file(dir_.File("threads.buf", BytesOf(records)));
  std::vector<std::vector<RawRecord>> got(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // `t` is captured by value, since the loop changes it while the threads run. Each thread
    // appends only to its own `got[t]`, and the outer vector was sized beforehand, so the results
    // need no lock.
    threads.emplace_back([&, t] {
      // The 12 blocks are dealt out in turn: thread 1 reads blocks 1, 5 and 9, so neighbouring
      // blocks are read by different threads.
      for (std::size_t b = t; b < 3 * kThreads; b += kThreads) {
        const auto block = ReadBlock(file, b * kBlock, kBlock);
        got[t].insert(got[t].end(), block.begin(), block.end());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < 3; ++i) {
      // The same dealing worked backwards: the third block of thread 1 is 1 + 2 * 4 = 9, records
      // 6300 to 6999.
      const std::size_t b = t + i * kThreads;
      ExpectRecords(Slice(got[t], i * kBlock, (i + 1) * kBlock),
                    Slice(records, b * kBlock, (b + 1) * kBlock));
    }
  }
}

// Only a regular file is opened, at once: a FIFO with no writer would hold the open for ever.
TEST_F(BufferFileTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
#ifndef _WIN32
  const fs::path fifo = dir_.path() / "calls.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
#endif
  // What exists but is no regular file gives 5, a missing file in an existing folder 2, and a
  // missing folder 3.
  const std::pair<fs::path, int> cases[] = {
#ifdef _WIN32
      {"NUL", 5},
#else
      {fifo, 5},
      {"/dev/null", 5},
#endif
      {dir_.path(), 5},
      {dir_.path() / "missing.buf", 2},
      {dir_.path() / "missing" / "calls.buf", 3},
  };
  for (const auto& [path, code] : cases) {
    SCOPED_TRACE(path.string());
    try {
      // The constructor does the opening, so a refusal is an exception here and no object comes to
      // be.
      BufferFile file(path);
      ADD_FAILURE() << "opened";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), code);
    }
  }
}

TEST_F(BufferFileTest, ClosedFileRefusesEverythingButClose) {
  BufferFile file(dir_.File("closed.buf", BytesOf(MakeRecords(2))));
  EXPECT_TRUE(file.IsOpen());
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  // Closing twice is allowed; the reads and the size query below must throw instead.
  EXPECT_NO_THROW(file.Close());
  RawRecord raw;
  EXPECT_THROW(file.ReadRecord(raw), IoError);
  EXPECT_THROW(file.ReadRecordsAt(RecordCount{0}, {&raw, 1}), IoError);
  EXPECT_THROW(file.SizeInRecords(), IoError);
}

#ifdef _WIN32
// A program holding the file for itself alone keeps it from being opened at all.
TEST_F(BufferFileTest, AFileHeldAloneByAnotherProgramIsASharingConflict) {
  const fs::path path = dir_.File("held.buf", BytesOf(MakeRecords(2)));
  // A share mode of 0 denies every other open for as long as this handle lives, so it must be
  // taken before the BufferFile is made.
  const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    BufferFile file(path);
    ADD_FAILURE() << "opened";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), 32);
    EXPECT_STREQ(error.what(), "Ошибка ввода/вывода 32");
  }
  CloseHandle(held);
}

// An exchange writing the file goes on appending, and may even rename it, while it loads.
TEST_F(BufferFileTest, AnotherProgramMayWriteAndRenameTheOpenFile) {
  const fs::path path = dir_.File("live.buf", BytesOf(MakeRecords(2)));
  BufferFile file(path);
  // This open succeeds only if the BufferFile's handle shares writing, and its own share mode must
  // in turn admit the reader that is already there.
  const HANDLE writer = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
  const RawRecord third = MakeRecord(77);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer, third.bytes.data(), kRecordSize, &written, nullptr));
  // The writer does not share deletion, so its handle would block the rename below if it were
  // still open.
  CloseHandle(writer);
  EXPECT_EQ(file.SizeInRecords(), RecordCount{3});
  file.Seek(RecordCount{2});
  RawRecord raw;
  file.ReadRecord(raw);
  EXPECT_EQ(raw.bytes, third.bytes);
  const fs::path renamed = dir_.path() / "renamed.buf";
  // `file` is still open here: Windows allows the rename only if its handle was opened with delete
  // sharing.
  EXPECT_TRUE(MoveFileW(path.c_str(), renamed.c_str())) << GetLastError();
}
#else
TEST_F(BufferFileTest, FilesOf4GiBAndMoreAreReadIn64Bits) {
  constexpr std::uint64_t kBytes = (std::uint64_t{1} << 32) + 2 * kRecordSize;
  constexpr std::uint64_t kRecords = kBytes / kRecordSize;  // 97,612,895, with 4 bytes over
  const fs::path path = dir_.path() / "huge.buf";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Lengthening the file this way writes no data: the hole reads as zeros, and a file system
    // that refuses the size skips the test.
    if (::ftruncate(fd, static_cast<off_t>(kBytes)) != 0) {
      ::close(fd);
      GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";
    }
    // The first of the last three records straddles the 4 GiB mark.
    for (std::uint64_t i = kRecords - 3; i < kRecords; ++i) {
      // The last record starts at byte 4,294,967,336, which an offset cut to 32 bits would turn
      // into 40. The index itself fits in 32 bits.
      const RawRecord raw = MakeRecord(static_cast<std::uint32_t>(i));
      ASSERT_EQ(::pwrite(fd, raw.bytes.data(), kRecordSize, static_cast<off_t>(i * kRecordSize)),
                static_cast<ssize_t>(kRecordSize));
    }
    ::close(fd);
  }
  BufferFile file(path);
  EXPECT_EQ(file.SizeInRecords(), RecordCount{kRecords});
  // Seeking spares reading 4 GiB of hole and puts the large offset itself to the test.
  file.Seek(RecordCount{kRecords - 3});
  RawRecord raw;
  for (std::uint64_t i = kRecords - 3; i < kRecords; ++i) {
    file.ReadRecord(raw);
    EXPECT_EQ(raw.bytes, MakeRecord(static_cast<std::uint32_t>(i)).bytes);
  }
  EXPECT_EQ(file.PositionInRecords(), RecordCount{kRecords});
  ExpectReadPastEnd(file);
}
#endif

}  // namespace
}  // namespace tirview
