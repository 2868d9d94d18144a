#include "tirview/core/loader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tirview/core/buffer_file.h"
#include "tirview/core/format_settings.h"
#include "tirview/core/io_error.h"
#include "tirview/core/record.h"
#include "tirview/core/record_line.h"

namespace tirview {
namespace {

namespace fs = std::filesystem;

// --- Records and files -------------------------------------------------------------------

void PutStamp(RawRecord& raw, std::size_t offset, std::int32_t stamp) {
  const auto u = static_cast<std::uint32_t>(stamp);
  raw.bytes[offset] = static_cast<std::uint8_t>(u >> 16);
  raw.bytes[offset + 1] = static_cast<std::uint8_t>(u >> 24);
  raw.bytes[offset + 2] = static_cast<std::uint8_t>(u);
  raw.bytes[offset + 3] = static_cast<std::uint8_t>(u >> 8);
}

// Record i: code 1234<i%10>, number = the decimal digits of i, times that differ per record.
RawRecord MakeRecord(std::uint32_t i) {
  RawRecord raw;
  raw.bytes.fill(0xFF);
  raw.bytes[12] = 0x21;
  raw.bytes[13] = 0x43;
  raw.bytes[14] = static_cast<std::uint8_t>(0xF0 | (i % 10));
  std::uint32_t rest = i;
  for (std::size_t b = 19; b < 23; ++b) {
    raw.bytes[b] = static_cast<std::uint8_t>((rest % 10) | ((rest / 10 % 10) << 4));
    rest /= 100;
  }
  const auto start = static_cast<std::int32_t>(1709636829 + i * 37);
  PutStamp(raw, 32, start);
  PutStamp(raw, 28, start + static_cast<std::int32_t>(i % 500));
  return raw;
}

std::vector<RawRecord> MakeRecords(std::uint32_t n, std::uint32_t first = 0) {
  std::vector<RawRecord> records;
  for (std::uint32_t i = 0; i < n; ++i) records.push_back(MakeRecord(first + i));
  return records;
}

// The lines the formatter makes of `records` under the default settings.
std::vector<std::string> LinesOf(const std::vector<RawRecord>& records) {
  const RecordLineFormatter formatter{FormatSettings{}};
  std::vector<std::string> lines;
  for (const RawRecord& raw : records) lines.push_back(formatter.Line(DecodeRecord(raw)));
  return lines;
}

void AppendBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

std::string BytesOf(const std::vector<RawRecord>& records) {
  std::string bytes;
  for (const RawRecord& raw : records) bytes.append(raw.bytes.begin(), raw.bytes.end());
  return bytes;
}

void AppendRecords(const fs::path& path, const std::vector<RawRecord>& records) {
  AppendBytes(path, BytesOf(records));
}

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    do {
      path_ =
          fs::temp_directory_path() / ("tirview-loader-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter++) + "-" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  // A file named `name` holding `bytes`.
  fs::path File(const std::string& name, const std::string& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  fs::path path_;
};

// Descriptors this process holds; unchanged around a load means the file was closed.
std::size_t OpenDescriptorCount() {
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

// --- The fake window -----------------------------------------------------------------------

// Records every call in order and holds the state the calls set.
class FakeWindow : public LoadWindow {
 public:
  fs::path file;
  std::vector<std::string> calls;
  std::vector<std::string> lines;
  std::vector<int> progress;
  bool stop_enabled = false;
  bool lines_visible = true;
  bool progress_visible = false;
  bool stop_requested = false;
  // Runs inside ProcessEvents, as a user's command or another program would meanwhile.
  std::function<void(FakeWindow&)> on_events;
  FormatSettings settings;

  fs::path OpenFileName() override {
    calls.push_back("OpenFileName");
    return file;
  }
  void SetStopEnabled(bool enabled) override {
    calls.push_back(enabled ? "SetStopEnabled(true)" : "SetStopEnabled(false)");
    stop_enabled = enabled;
  }
  void ClearLines() override {
    calls.push_back("ClearLines");
    lines.clear();
  }
  void AppendLine(std::string_view line) override {
    calls.push_back("AppendLine");
    lines.emplace_back(line);
  }
  void SetLinesVisible(bool visible) override {
    calls.push_back(visible ? "SetLinesVisible(true)" : "SetLinesVisible(false)");
    lines_visible = visible;
  }
  void SetProgress(int percent) override {
    calls.push_back("SetProgress(" + std::to_string(percent) + ")");
    progress.push_back(percent);
  }
  void SetProgressVisible(bool visible) override {
    calls.push_back(visible ? "SetProgressVisible(true)" : "SetProgressVisible(false)");
    progress_visible = visible;
  }
  void SetStopRequested(bool requested) override {
    calls.push_back(requested ? "SetStopRequested(true)" : "SetStopRequested(false)");
    stop_requested = requested;
  }
  bool StopRequested() const override {
    const_cast<FakeWindow*>(this)->calls.push_back("StopRequested");
    return stop_requested;
  }
  void ProcessEvents() override {
    calls.push_back("ProcessEvents");
    if (on_events) on_events(*this);
  }
  const FormatSettings& Settings() const override { return settings; }
};

void ExpectIdle(const FakeWindow& window) {
  EXPECT_FALSE(window.stop_enabled) << "Stop left enabled";
  EXPECT_FALSE(window.progress_visible) << "progress left shown";
  EXPECT_TRUE(window.lines_visible) << "text area left hidden";
}

class LoaderTest : public ::testing::Test {
 protected:
  // The lines depend on the settings given, never on the machine's locale.
  void SetUp() override { previous_locale_ = std::locale::global(std::locale::classic()); }
  void TearDown() override { std::locale::global(previous_locale_); }

  TempDir dir_;
  FakeWindow window_;

 private:
  std::locale previous_locale_;
};

// --- Loading -------------------------------------------------------------------------------

TEST_F(LoaderTest, SmallLoadMakesItsCallsInOrder) {
  const auto records = MakeRecords(2);
  window_.file = dir_.File("two.buf", BytesOf(records));
  LoadBufferFile(window_);
  const std::vector<std::string> expected = {
      "SetStopEnabled(true)",
      "OpenFileName",
      "ClearLines",
      "SetStopRequested(false)",
      "SetProgress(0)",
      "SetProgressVisible(true)",
      "SetLinesVisible(false)",
      "SetProgress(0)",
      "AppendLine",
      "ProcessEvents",
      "StopRequested",
      "SetProgress(50)",
      "AppendLine",
      "ProcessEvents",
      "StopRequested",
      "SetStopEnabled(false)",
      "SetProgressVisible(false)",
      "SetLinesVisible(true)",
  };
  EXPECT_EQ(window_.calls, expected);
  EXPECT_EQ(window_.lines, LinesOf(records));
}

TEST_F(LoaderTest, ProgressIsSetBeforeEachRecordAndNeverReaches100) {
  for (const std::uint32_t n : {1u, 2u, 3u, 7u, 150u, 3001u}) {
    SCOPED_TRACE(n);
    FakeWindow window;
    window.file = dir_.File("progress.buf", BytesOf(MakeRecords(n)));
    LoadBufferFile(window);
    std::vector<int> expected = {0};  // shown at 0 before the first end test
    for (std::uint64_t i = 0; i < n; ++i) expected.push_back(static_cast<int>(i * 100 / n));
    EXPECT_EQ(window.progress, expected);
    EXPECT_EQ(window.lines.size(), n);
  }
  window_.file = dir_.File("three.buf", BytesOf(MakeRecords(3)));
  LoadBufferFile(window_);
  EXPECT_EQ(window_.progress, (std::vector<int>{0, 0, 33, 66}));
}

struct LengthCase {
  std::size_t bytes;
  std::size_t lines;
};

TEST_F(LoaderTest, OnlyWholeRecordsBecomeLines) {
  const auto records = MakeRecords(3);
  const std::string all = BytesOf(records);
  for (const LengthCase c : std::vector<LengthCase>{{0, 0}, {43, 0}, {44, 1}, {98, 2}, {132, 3}}) {
    SCOPED_TRACE(c.bytes);
    FakeWindow window;
    window.lines = {"previous"};
    window.file = dir_.File("length.buf", all.substr(0, c.bytes));
    EXPECT_NO_THROW(LoadBufferFile(window));
    const std::vector<RawRecord> whole(records.begin(), records.begin() + c.lines);
    EXPECT_EQ(window.lines, LinesOf(whole));
    ExpectIdle(window);
  }
}

TEST_F(LoaderTest, StopTakesEffectAfterTheRecordBeingProcessed) {
  const auto records = MakeRecords(10);
  const auto all = LinesOf(records);
  window_.file = dir_.File("stop.buf", BytesOf(records));
  for (const std::size_t k : {0u, 4u, 9u}) {
    SCOPED_TRACE(k);
    window_.on_events = [k](FakeWindow& w) {
      if (w.lines.size() == k + 1) w.stop_requested = true;
    };
    LoadBufferFile(window_);
    EXPECT_EQ(window_.lines, std::vector<std::string>(all.begin(), all.begin() + k + 1));
    ExpectIdle(window_);
  }
}

TEST_F(LoaderTest, AStopRequestFromBeforeTheLoadIsCleared) {
  const auto records = MakeRecords(5);
  window_.file = dir_.File("stale.buf", BytesOf(records));
  window_.stop_requested = true;
  LoadBufferFile(window_);
  EXPECT_EQ(window_.lines, LinesOf(records));
}

TEST_F(LoaderTest, RecordsAppendedDuringTheLoadAreRead) {
  // Appended while the last known record is processed, and while the read-ahead block
  // of a longer file is still being handed out.
  for (const std::uint32_t n : {3u, 2000u}) {
    SCOPED_TRACE(n);
    const auto first = MakeRecords(n);
    const auto more = MakeRecords(4, n);
    FakeWindow window;
    window.file = dir_.File("growing.buf", BytesOf(first));
    window.on_events = [&](FakeWindow& w) {
      if (w.lines.size() == n) AppendRecords(w.file, more);
    };
    LoadBufferFile(window);
    auto expected = LinesOf(first);
    for (const auto& line : LinesOf(more)) expected.push_back(line);
    EXPECT_EQ(window.lines, expected);
    ExpectIdle(window);
  }
}

TEST_F(LoaderTest, AnIncompleteRecordAppendedDuringTheLoadIsNotRead) {
  const auto records = MakeRecords(3);
  window_.file = dir_.File("partial.buf", BytesOf(records));
  window_.on_events = [](FakeWindow& w) {
    if (w.lines.size() == 3) AppendBytes(w.file, std::string(43, '\x12'));
  };
  EXPECT_NO_THROW(LoadBufferFile(window_));
  EXPECT_EQ(window_.lines, LinesOf(records));
  ExpectIdle(window_);
}

TEST_F(LoaderTest, AFileCutShortDuringTheLoadEndsIt) {
  const auto records = MakeRecords(5000);
  const auto all = LinesOf(records);
  window_.file = dir_.File("shrinking.buf", BytesOf(records));
  window_.on_events = [](FakeWindow& w) {
    if (w.lines.size() == 1) fs::resize_file(w.file, 10);
  };
  EXPECT_NO_THROW(LoadBufferFile(window_));
  ASSERT_FALSE(window_.lines.empty());
  ASSERT_LT(window_.lines.size(), all.size());
  EXPECT_EQ(window_.lines,
            std::vector<std::string>(all.begin(), all.begin() + window_.lines.size()));
  ExpectIdle(window_);
}

TEST_F(LoaderTest, AReadOnlyFileLoads) {
  const auto records = MakeRecords(3);
  window_.file = dir_.File("readonly.buf", BytesOf(records));
  fs::permissions(window_.file,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  LoadBufferFile(window_);
  EXPECT_EQ(window_.lines, LinesOf(records));
}

// --- Failures ------------------------------------------------------------------------------

// Loads and expects `code`; the previous lines must stay and the window be idle again with
// no descriptor left open.
void ExpectFailedOpen(FakeWindow& window, int code, const std::string& text) {
  window.lines = {"previous line"};
  const std::size_t descriptors = OpenDescriptorCount();
  try {
    LoadBufferFile(window);
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), code);
    EXPECT_EQ(std::string(error.what()), text);
  }
  EXPECT_EQ(window.lines, std::vector<std::string>{"previous line"});
  EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "ClearLines"), 0);
  ExpectIdle(window);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(LoaderTest, AFileThatCannotBeOpenedKeepsThePreviousLines) {
  const fs::path plain = dir_.File("plain.buf", BytesOf(MakeRecords(1)));
  fs::create_directory(dir_.path() / "folder.buf");
  struct Case {
    fs::path file;
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {dir_.path() / "missing.buf", 2, "Файл не найден"},
      {fs::path(), 2, "Файл не найден"},
      {plain / "inside", 3, "Неверное имя файла"},
      {dir_.path() / "folder.buf", 5, "В доступе к файлу отказано"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    FakeWindow window;
    window.file = c.file;
    ExpectFailedOpen(window, c.code, c.text);
  }
}

TEST_F(LoaderTest, AnUnreadableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  window_.file = dir_.File("unreadable.buf", BytesOf(MakeRecords(2)));
  fs::permissions(window_.file, fs::perms::none);
  ExpectFailedOpen(window_, 5, "В доступе к файлу отказано");
}

TEST_F(LoaderTest, AFailureDuringTheLoadLeavesTheWindowIdle) {
  const auto records = MakeRecords(5);
  const auto all = LinesOf(records);
  window_.file = dir_.File("failing.buf", BytesOf(records));
  window_.on_events = [](FakeWindow& w) {
    if (w.lines.size() == 2) throw std::runtime_error("event handler failed");
  };
  const std::size_t descriptors = OpenDescriptorCount();
  EXPECT_THROW(LoadBufferFile(window_), std::runtime_error);
  EXPECT_EQ(window_.lines, std::vector<std::string>(all.begin(), all.begin() + 2));
  ExpectIdle(window_);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// --- Progress arithmetic -----------------------------------------------------------------

TEST(LoadProgressPercentTest, TruncatesAndDoesNotOverflow) {
  struct Case {
    std::uint64_t position, size;
    int percent;
  };
  const std::vector<Case> cases = {
      {0, 0, 0},
      {0, 1, 0},
      {1, 3, 33},
      {2, 3, 66},
      {99, 100, 99},
      {5, 5, 100},
      // 100 × 50,000,000 does not fit in 32 bits; the size is that of a 4 GiB file.
      {50'000'000, 97'612'895, 51},
      {97'612'894, 97'612'895, 99},
      {1'000'000'000'000'000, 2'000'000'000'000'000, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.size));
    EXPECT_EQ(LoadProgressPercent(RecordCount{c.position}, RecordCount{c.size}), c.percent);
  }
}

// --- The buffer file -----------------------------------------------------------------------

class BufferFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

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
  AppendBytes(path, std::string(20, '\0'));
  EXPECT_EQ(file.SizeInRecords(), RecordCount{2});
  const auto third = MakeRecord(77);
  AppendBytes(path, BytesOf({third}).substr(0, 24) + std::string(20, '\0'));
  EXPECT_EQ(file.SizeInRecords(), RecordCount{3});
  // The read-ahead ended at the second record, so the third is read as it stands now.
  file.ReadRecord(raw);
  EXPECT_EQ(std::string(raw.bytes.begin(), raw.bytes.begin() + 20), std::string(20, '\0'));
  fs::resize_file(path, 44);
  EXPECT_EQ(file.SizeInRecords(), RecordCount{1});
  ExpectReadPastEnd(file);
}

TEST_F(BufferFileTest, ReadAheadSpansManyBlocks) {
  const auto records = MakeRecords(5000);
  BufferFile file(dir_.File("blocks.buf", BytesOf(records)));
  RawRecord raw;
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
  block.resize(file.ReadRecordsAt(RecordCount{position}, block));
  return block;
}

std::vector<RawRecord> Slice(const std::vector<RawRecord>& records, std::size_t from,
                             std::size_t to) {
  return {records.begin() + static_cast<std::ptrdiff_t>(from),
          records.begin() + static_cast<std::ptrdiff_t>(to)};
}

void ExpectRecords(const std::vector<RawRecord>& got, const std::vector<RawRecord>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, want[i].bytes) << i;
}

TEST_F(BufferFileTest, BlocksAtAPositionHoldWholeRecordsAsFarAsTheFileReaches) {
  const auto records = MakeRecords(5);
  const fs::path path = dir_.File("block.buf", BytesOf(records) + std::string(43, '\x55'));
  const BufferFile file(path);
  ExpectRecords(ReadBlock(file, 1, 3), Slice(records, 1, 4));
  ExpectRecords(ReadBlock(file, 3, 10), Slice(records, 3, 5));  // the tail stays unread
  EXPECT_TRUE(ReadBlock(file, 5, 10).empty());
  EXPECT_TRUE(ReadBlock(file, 1000, 10).empty());
  // The file as it stands now, whatever length was known: grown, then cut short.
  const auto more = MakeRecords(2, 100);
  fs::resize_file(path, 5 * kRecordSize);
  AppendBytes(path, BytesOf(more));
  ExpectRecords(ReadBlock(file, 4, 10), {records[4], more[0], more[1]});
  fs::resize_file(path, 2 * kRecordSize + 10);
  ExpectRecords(ReadBlock(file, 0, 10), Slice(records, 0, 2));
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
    threads.emplace_back([&, t] {
      for (std::size_t b = t; b < 3 * kThreads; b += kThreads) {
        const auto block = ReadBlock(file, b * kBlock, kBlock);
        got[t].insert(got[t].end(), block.begin(), block.end());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t b = t + i * kThreads;
      ExpectRecords(Slice(got[t], i * kBlock, (i + 1) * kBlock),
                    Slice(records, b * kBlock, (b + 1) * kBlock));
    }
  }
}

TEST_F(BufferFileTest, ClosedFileRefusesEverythingButClose) {
  BufferFile file(dir_.File("closed.buf", BytesOf(MakeRecords(2))));
  EXPECT_TRUE(file.IsOpen());
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_NO_THROW(file.Close());
  RawRecord raw;
  EXPECT_THROW(file.ReadRecord(raw), IoError);
  EXPECT_THROW(file.ReadRecordsAt(RecordCount{0}, {&raw, 1}), IoError);
  EXPECT_THROW(file.SizeInRecords(), IoError);
}

TEST_F(BufferFileTest, FilesOf4GiBAndMoreAreReadIn64Bits) {
  constexpr std::uint64_t kBytes = (std::uint64_t{1} << 32) + 2 * kRecordSize;
  constexpr std::uint64_t kRecords = kBytes / kRecordSize;  // 97,612,895, with 4 bytes over
  const fs::path path = dir_.path() / "huge.buf";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    if (::ftruncate(fd, static_cast<off_t>(kBytes)) != 0) {
      ::close(fd);
      GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";
    }
    // The first of the last three records straddles the 4 GiB mark.
    for (std::uint64_t i = kRecords - 3; i < kRecords; ++i) {
      const RawRecord raw = MakeRecord(static_cast<std::uint32_t>(i));
      ASSERT_EQ(::pwrite(fd, raw.bytes.data(), kRecordSize, static_cast<off_t>(i * kRecordSize)),
                static_cast<ssize_t>(kRecordSize));
    }
    ::close(fd);
  }
  BufferFile file(path);
  EXPECT_EQ(file.SizeInRecords(), RecordCount{kRecords});
  file.Seek(RecordCount{kRecords - 3});
  RawRecord raw;
  for (std::uint64_t i = kRecords - 3; i < kRecords; ++i) {
    file.ReadRecord(raw);
    EXPECT_EQ(raw.bytes, MakeRecord(static_cast<std::uint32_t>(i)).bytes);
  }
  EXPECT_EQ(file.PositionInRecords(), RecordCount{kRecords});
  ExpectReadPastEnd(file);
}

}  // namespace
}  // namespace tirview
