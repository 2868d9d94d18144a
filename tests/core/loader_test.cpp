/*
 * Runs the file loader against temporary files and a scripted window, with no real user interface.
 * FakeWindow logs the calls the loader makes and keeps the state they set, so a test can compare
 * call order, lines, progress and the state left behind. The on_events hook runs inside
 * ProcessEvents, between one hand-over of records and the next; there the tests ask for a stop,
 * change the file on disk or throw. BatchingWindow and SeveralFilesWindow build on the same state
 * to cover records taken in groups and several files loaded as one text. Expected lines are made
 * with LinesOf from the records the file was written from, so loaded text is compared with the
 * source data.
 */
#include "tirview/core/file/loader.h"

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
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <span>
#include <vector>

#include "record_files.h"
#include "tirview/core/file/buffer_file.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/file/io_error.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview {
namespace {

namespace fs = std::filesystem;
using namespace tirview::testing;

// --- The fake window -----------------------------------------------------------------------

// Records every call in order and holds the state the calls set.
class FakeWindow : public LoadWindow {
 public:
  // Returned by OpenFileName, and also read by on_events handlers that append to or cut the file
  // while it is being loaded.
  fs::path file;
  std::vector<std::string> calls;
  std::vector<std::string> lines;
  std::vector<int> progress;
  bool stop_enabled = false;
  // The initial values of this flag, stop_enabled and progress_visible are the idle state that
  // ExpectIdle checks, so a load that fails before touching one of them still has to end as it
  // began.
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
  // Decodes and formats at once, so `lines` holds finished text and nothing refers to the raw
  // record after the call returns.
  void AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) override {
    calls.push_back("AppendRecord");
    lines.push_back(formatter->Line(DecodeRecord(raw)));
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
    // The interface makes this query const, yet it has to appear in the log because its place
    // after ProcessEvents is part of the tested order. The cast is valid as long as the window
    // object itself is not declared const, and the tests here create none that way.
    const_cast<FakeWindow*>(this)->calls.push_back("StopRequested");
    return stop_requested;
  }
  void ProcessEvents() override {
    // Logged before the hook runs, so the call is on record even when on_events throws. The hook
    // is tested first because calling an empty std::function throws std::bad_function_call.
    calls.push_back("ProcessEvents");
    if (on_events) on_events(*this);
  }
  const FormatSettings& Settings() const override { return settings; }
};

// A window that takes records in batches: `batches` says how many before each ProcessEvents,
// the last size repeating.
class BatchingWindow : public FakeWindow {
 public:
  // Must hold at least one size before a load starts, since RecordsBeforeEvents falls back to the
  // last entry.
  std::vector<std::size_t> batches;
  std::vector<std::size_t> appended;  // the size of every batch taken in

  // Leaves no entry in `calls`; the batch is counted in `appended` instead. A test that counts
  // hand-overs therefore has to add the two.
  void AppendRecords(std::span<const RawRecord> records,
                     const SharedLineFormatter& formatter) override {
    appended.push_back(records.size());
    for (const RawRecord& raw : records) lines.push_back(formatter->Line(DecodeRecord(raw)));
  }
  std::size_t RecordsBeforeEvents() override {
    // With {1, 64} the answers are 1, 64, 64 and so on: the index stops at the last entry while
    // asked_ keeps counting. The count is not reset by a new load, so a window that is to start
    // from the first size must be a fresh one.
    const std::size_t n = batches[std::min(asked_, batches.size() - 1)];
    ++asked_;
    return n;
  }

 private:
  std::size_t asked_ = 0;
};

// Checks the state that must hold after a load however it ended: finished, stopped or failed.
// stop_requested is left out because a stopped load may leave it set; the next load clears it.
void ExpectIdle(const FakeWindow& window) {
  EXPECT_FALSE(window.stop_enabled) << "Stop left enabled";
  EXPECT_FALSE(window.progress_visible) << "progress left shown";
  EXPECT_TRUE(window.lines_visible) << "text area left hidden";
}

class LoaderTest : public ::testing::Test {
 protected:
  // The lines depend on the settings given, never on the machine's locale.
  void SetUp() override { previous_locale_ = std::locale::global(std::locale::classic()); }
  // The global locale belongs to the whole process, so the one saved in SetUp is put back for
  // tests that run later.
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
  // Stop is enabled before the file name is asked for, so a failed open also has to disable it
  // again. ClearLines comes after the name and before the first record. Each record then goes
  // through the same round: progress, append, events, stop test. With two records the second round
  // shows 1 * 100 / 2 = 50.
  const std::vector<std::string> expected = {
      "SetStopEnabled(true)",
      "OpenFileName",
      "ClearLines",
      "SetStopRequested(false)",
      "SetProgress(0)",
      "SetProgressVisible(true)",
      "SetLinesVisible(false)",
      "SetProgress(0)",
      "AppendRecord",
      "ProcessEvents",
      "StopRequested",
      "SetProgress(50)",
      "AppendRecord",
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
    // Progress counts the records already taken in, not the one about to be appended. For n = 3001
    // the last value is 3000 * 100 / 3001 = 99, so 100 is not reached.
    for (std::uint64_t i = 0; i < n; ++i) expected.push_back(static_cast<int>(i * 100 / n));
    EXPECT_EQ(window.progress, expected);
    EXPECT_EQ(window.lines.size(), n);
  }
  // The same rule with its values written out, so that it does not rest on the formula in the loop
  // alone: the initial 0, then 0, 33 and 66 for the three records.
  window_.file = dir_.File("three.buf", BytesOf(MakeRecords(3)));
  LoadBufferFile(window_);
  EXPECT_EQ(window_.progress, (std::vector<int>{0, 0, 33, 66}));
}

// `bytes` is where the file is cut and `lines` how many records must still come out of it.
struct LengthCase {
  std::size_t bytes;
  std::size_t lines;
};

TEST_F(LoaderTest, OnlyWholeRecordsBecomeLines) {
  const auto records = MakeRecords(3);
  const std::string all = BytesOf(records);
  // A record takes 44 bytes. 43 bytes are one short of a line, 98 are two records and 10 bytes
  // over, and 132 are exactly three. The file of 0 bytes opens without an error, so the line left
  // from before has to go although no new one comes.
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
  // Covers a stop at the first, a middle and the last of ten records. The same window is loaded
  // three times, so each pass after the first also starts with the request of the pass before
  // still set and with old lines in place.
  for (const std::size_t k : {0u, 4u, 9u}) {
    SCOPED_TRACE(k);
    window_.on_events = [k](FakeWindow& w) {
      // The record has already been appended when events run, so asking at k + 1 lines must leave
      // exactly k + 1 lines.
      if (w.lines.size() == k + 1) w.stop_requested = true;
    };
    LoadBufferFile(window_);
    EXPECT_EQ(window_.lines, std::vector<std::string>(all.begin(), all.begin() + k + 1));
    ExpectIdle(window_);
  }
}

// Batches of every size, the file's end and the read-ahead buffer's cutting them short.
TEST_F(LoaderTest, BatchesTakeInEveryRecordOnceInOrder) {
  const auto records = MakeRecords(70'000);
  window_.file = dir_.File("batches.buf", BytesOf(records));
  const auto all = LinesOf(records);
  // The sizes include one larger than the whole file, 100,000 against 70,000 records, and a first
  // answer of 0, which must neither lose a record nor keep the load from going on.
  for (const std::vector<std::size_t>& sizes :
       std::vector<std::vector<std::size_t>>{{1}, {2}, {7}, {1, 256}, {0, 5}, {100'000}}) {
    SCOPED_TRACE(sizes.back());
    BatchingWindow window;
    // Only the path is taken from window_, which is itself not loaded here. Each list of sizes
    // needs a new window so that its batches are counted from the start.
    window.file = window_.file;
    window.batches = sizes;
    LoadBufferFile(window);
    EXPECT_EQ(window.lines, all);
    ExpectIdle(window);
    const auto events = std::count(window.calls.begin(), window.calls.end(), "ProcessEvents");
    // Events must run exactly once per hand-over, whether the records came as a batch or singly
    // through AppendRecord.
    EXPECT_EQ(static_cast<std::size_t>(events),
              window.appended.size() + std::count(window.calls.begin(), window.calls.end(), "AppendRecord"));
  }
}

// Stop chosen during the events after a batch keeps that batch, and nothing after it.
TEST_F(LoaderTest, StopAfterABatchKeepsExactlyTheRecordsBeforeIt) {
  const auto records = MakeRecords(1000);
  const auto all = LinesOf(records);
  BatchingWindow window;
  window.file = dir_.File("stopbatch.buf", BytesOf(records));
  window.batches = {1, 64};
  window.on_events = [](FakeWindow& w) {
    // The totals after each batch are 1, 65, 129, 193 and 257. The first to reach 200 is 257,
    // which is the 1 + 4 * 64 expected below.
    if (w.lines.size() >= 200) w.stop_requested = true;
  };
  LoadBufferFile(window);
  EXPECT_EQ(window.lines, std::vector<std::string>(all.begin(), all.begin() + 1 + 4 * 64));
  // The progress before each hand-over is that of the last record taken in.
  EXPECT_EQ(window.progress.back(), static_cast<int>(256 * 100 / 1000));
  ExpectIdle(window);
}

TEST_F(LoaderTest, AStopRequestFromBeforeTheLoadIsCleared) {
  const auto records = MakeRecords(5);
  window_.file = dir_.File("stale.buf", BytesOf(records));
  // Set before the load starts. If the loader did not reset it, the stop test after the first
  // record would end the load with one line instead of five.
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
      // Equality makes this fire once, since the line count only grows past n afterwards. By then
      // the loader has handed out all the records the file had when it was opened, so it has to
      // look at the file again to find the four new ones.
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
    // 43 bytes are one short of a record, so the file is longer than before but holds no further
    // line.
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
    // Leaves less than one record on disk while 4,999 are still to come. Records that were read
    // ahead before the cut may still arrive, so the test does not fix a number of lines: it asks
    // for at least one, fewer than all, and a correct beginning of the text.
    if (w.lines.size() == 1) fs::resize_file(w.file, 10);
  };
  EXPECT_NO_THROW(LoadBufferFile(window_));
  ASSERT_FALSE(window_.lines.empty());
  // An assertion that ends the test, because the comparison below advances an iterator of `all` by
  // this many lines and must not run past its end.
  ASSERT_LT(window_.lines.size(), all.size());
  EXPECT_EQ(window_.lines,
            std::vector<std::string>(all.begin(), all.begin() + window_.lines.size()));
  ExpectIdle(window_);
}

TEST_F(LoaderTest, AReadOnlyFileLoads) {
  const auto records = MakeRecords(3);
  window_.file = dir_.File("readonly.buf", BytesOf(records));
  // With the write bits gone, an ordinary user can open the file only if the loader asks for read
  // access alone.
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
  // Counted before the load and compared after it, so a descriptor still open after the failure
  // shows up as a difference.
  const std::size_t descriptors = OpenDescriptorCount();
  try {
    LoadBufferFile(window);
    // ADD_FAILURE records the failure and goes on, so the checks below still run. An exception of
    // a type other than IoError is not caught here and fails the calling test.
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), code);
    EXPECT_EQ(std::string(error.what()), text);
  }
  EXPECT_EQ(window.lines, std::vector<std::string>{"previous line"});
  // The unchanged line alone would not show that the text was left untouched throughout, so the
  // log must have no ClearLines either: the file has to be open before the old text is given up.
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
  // An empty path counts as a missing file. A path that goes through a regular file as if it were
  // a folder gets a code of its own, 3, and a folder in place of a file is reported as denied
  // access, 5.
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

#ifndef _WIN32
// Permission bits are POSIX's; Windows keeps access rights in lists of its own.
TEST_F(LoaderTest, AnUnreadableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  window_.file = dir_.File("unreadable.buf", BytesOf(MakeRecords(2)));
  fs::permissions(window_.file, fs::perms::none);
  ExpectFailedOpen(window_, 5, "В доступе к файлу отказано");
}
#endif

TEST_F(LoaderTest, AFailureDuringTheLoadLeavesTheWindowIdle) {
  const auto records = MakeRecords(5);
  const auto all = LinesOf(records);
  window_.file = dir_.File("failing.buf", BytesOf(records));
  window_.on_events = [](FakeWindow& w) {
    // Thrown from ProcessEvents after the second record was appended. The exception must reach the
    // caller with its type unchanged, while the two lines stay and the file is closed.
    if (w.lines.size() == 2) throw std::runtime_error("event handler failed");
  };
  const std::size_t descriptors = OpenDescriptorCount();
  EXPECT_THROW(LoadBufferFile(window_), std::runtime_error);
  EXPECT_EQ(window_.lines, std::vector<std::string>(all.begin(), all.begin() + 2));
  ExpectIdle(window_);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(LoaderTest, RunningOutOfMemoryKeepsTheLinesReadAndSaysSo) {
  const auto records = MakeRecords(5);
  const auto all = LinesOf(records);
  window_.file = dir_.File("huge.buf", BytesOf(records));
  window_.on_events = [](FakeWindow& w) {
    // Stands in for a real shortage of memory; the file has just five records. Unlike the
    // runtime_error in the test above, std::bad_alloc must come out as an IoError, and the three
    // lines already appended stay.
    if (w.lines.size() == 3) throw std::bad_alloc();
  };
  try {
    LoadBufferFile(window_);
    ADD_FAILURE() << "the load did not fail";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), io_code::kOutOfMemory);
    EXPECT_STREQ(error.what(), "Недостаточно памяти");
  }
  EXPECT_EQ(window_.lines, std::vector<std::string>(all.begin(), all.begin() + 3));
  ExpectIdle(window_);
}

// --- Several files as one text -----------------------------------------------------------

// A window given several files; it notes which file each record came from and where the
// load ended for following.
class SeveralFilesWindow : public FakeWindow {
 public:
  std::vector<fs::path> files;
  std::vector<std::size_t> started;  // the index of each file as it started
  std::vector<std::size_t> ended;    // the records read of the file LoadEnded was told of

  // Takes the place of the single-file question, so `file` plays no part for this window.
  std::vector<fs::path> OpenFileNames() override { return files; }
  void FileStarting(std::size_t index, const fs::path& path) override {
    EXPECT_EQ(path, files[index]);
    started.push_back(index);
  }
  void LoadEnded(const BufferFile& last) override {
    // Notes the position during the call, so no reference to the loader's file is kept.
    ended.push_back(static_cast<std::size_t>(last.PositionInRecords().value));
  }
};

// Builds the expected text of several files by putting their lines one after another in the order
// given.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(LoaderTest, SeveralFilesLoadInOrderIntoOneTextAndAFailedOneIsNamed) {
  const auto a = MakeRecords(3);
  const auto c = MakeRecords(4, 100);
  SeveralFilesWindow window;
  window.lines = {"previous line"};
  const fs::path missing = dir_.path() / "b.buf";
  // A short tail in the first file is skipped, as for one file.
  window.files = {dir_.File("a.buf", BytesOf(a) + "tail"), missing, dir_.File("c.buf", BytesOf(c))};
  try {
    // The error is raised only after the third file has been loaded: a file that cannot be opened
    // is passed over, and its message, with the path in front, comes at the end.
    LoadBufferFile(window);
    ADD_FAILURE() << "the missing file was not reported";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), io_code::kFileNotFound);
    EXPECT_EQ(std::string(error.what()), missing.string() + ": Файл не найден");
  }
  EXPECT_EQ(window.lines, Joined({LinesOf(a), LinesOf(c)}));
  // The missing file is not announced as started, but the index of the one after it still counts
  // it.
  EXPECT_EQ(window.started, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(window.ended, std::vector<std::size_t>{4}) << "following goes on from the last file";
  EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "ClearLines"), 1);
  // One progress over all seven records, rising and never reaching 100.
  EXPECT_TRUE(std::is_sorted(window.progress.begin(), window.progress.end()));
  // Three and four whole records make seven. Six are done before the last one, so the final value
  // is 600 / 7 = 85.
  EXPECT_EQ(window.progress.back(), 6 * 100 / 7);
  ExpectIdle(window);
}

TEST_F(LoaderTest, StopEndsTheLoadOfEveryFile) {
  const auto a = MakeRecords(3);
  const auto b = MakeRecords(3, 50);
  SeveralFilesWindow window;
  window.files = {dir_.File("a.buf", BytesOf(a)), dir_.File("b.buf", BytesOf(b)),
                  dir_.File("c.buf", BytesOf(MakeRecords(2, 90)))};
  window.on_events = [](FakeWindow& w) {
    // The fourth line is the first record of the second file, so the stop falls inside that file.
    // It must end the whole load and not just the file being read: the third file is not started.
    if (w.lines.size() == 4) w.stop_requested = true;
  };
  LoadBufferFile(window);
  EXPECT_EQ(window.lines, Joined({LinesOf(a), {LinesOf(b)[0]}}));
  EXPECT_EQ(window.started, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(window.ended.empty()) << "the last file was never reached, so it is not followed";
  ExpectIdle(window);
}

TEST_F(LoaderTest, SeveralFilesThatAllFailKeepThePreviousLinesAndAreAllNamed) {
  SeveralFilesWindow window;
  window.lines = {"previous line"};
  fs::create_directory(dir_.path() / "folder.buf");
  window.files = {dir_.path() / "missing.buf", dir_.path() / "folder.buf"};
  try {
    LoadBufferFile(window);
    ADD_FAILURE() << "the load did not fail";
  } catch (const IoError& error) {
    // With several failures the code is that of the first one, while the message has a line for
    // each file, separated by a line feed with none at the end.
    EXPECT_EQ(error.code(), io_code::kFileNotFound);
    EXPECT_EQ(std::string(error.what()),
              window.files[0].string() + ": Файл не найден\n" + window.files[1].string() +
                  ": В доступе к файлу отказано");
  }
  EXPECT_EQ(window.lines, std::vector<std::string>{"previous line"});
  ExpectIdle(window);
}

// --- Progress arithmetic -----------------------------------------------------------------

TEST(LoadProgressPercentTest, TruncatesAndDoesNotOverflow) {
  struct Case {
    std::uint64_t position, size;
    int percent;
  };
  // A size of 0 must give 0 and not divide by zero. The function itself does return 100 for 5 of
  // 5; the loader stays below that because it asks before taking a record in. 97,612,894 of
  // 97,612,895 checks that the result is cut down to 99 and not rounded up.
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

}  // namespace
}  // namespace tirview
