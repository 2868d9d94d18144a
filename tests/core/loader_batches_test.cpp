// A load into a document that takes whole batches read, measured and packed on its own
// threads: the same text as a load record by record, whatever the sizes, the files, the
// settings, a Stop or a file that shrinks meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "record_files.h"
#include "tirview/core/document/document.h"
#include "tirview/core/file/buffer_file.h"
#include "tirview/core/file/loader.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

namespace fs = std::filesystem;
using namespace tirview::testing;

// The window of a load into a document; with `batches`, it offers the document's batches.
class DocumentWindow : public LoadWindow {
 public:
  std::vector<fs::path> files;
  bool batches = true;
  bool stop_requested = false;
  std::function<void(DocumentWindow&)> on_events;
  FormatSettings settings;
  TextDocument document;

  fs::path OpenFileName() override { return files.front(); }
  std::vector<fs::path> OpenFileNames() override { return files; }
  void SetStopEnabled(bool) override {}
  void ClearLines() override { document.Clear(); }
  void AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) override {
    document.AppendRecord(raw, formatter);
  }
  void AppendRecords(std::span<const RawRecord> records,
                     const SharedLineFormatter& formatter) override {
    document.AppendRecords(records, formatter);
  }
  std::size_t RecordsBeforeEvents() override { return 1000; }
  RecordBatches* Batches() override { return batches ? &document : nullptr; }
  void SetLinesVisible(bool) override {}
  void SetProgress(int) override {}
  void SetProgressVisible(bool) override {}
  void SetStopRequested(bool requested) override { stop_requested = requested; }
  bool StopRequested() const override { return stop_requested; }
  void ProcessEvents() override {
    if (on_events) on_events(*this);
  }
  const FormatSettings& Settings() const override { return settings; }

  std::int64_t Records() const { return document.LineCount() - 1; }
};

// What a document holds, line by line with the offsets of their starts.
struct Text {
  std::vector<std::u16string> lines;
  std::vector<std::int64_t> starts;
  std::int64_t longest = 0;
  friend bool operator==(const Text&, const Text&) = default;
};

Text TextOf(const TextDocument& document) {
  Text text;
  document.ForEachLine(0, document.LineCount(), [&](std::int64_t line, std::u16string_view s) {
    text.lines.emplace_back(s);
    text.starts.push_back(document.OffsetOf({line, 0}));
  });
  text.longest = document.LongestLineLength();
  return text;
}

// The lines of `records` as a load record by record makes them.
Text LoadedOneByOne(const std::vector<fs::path>& files, const FormatSettings& settings) {
  DocumentWindow window;
  window.files = files;
  window.batches = false;
  window.settings = settings;
  LoadBufferFile(window);
  return TextOf(window.document);
}

class LoaderBatchesTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_locale_ = std::locale::global(std::locale::classic()); }
  void TearDown() override { std::locale::global(previous_locale_); }

  std::uint32_t Batch() const { return static_cast<std::uint32_t>(probe_.BatchRecords()); }

  TempDir dir_;
  TextDocument probe_;

 private:
  std::locale previous_locale_;
};

// Sizes about a batch and several, one file or several one after another (the second begins
// where no batch would), in settings whose lines are of one width and in ones that are not.
TEST_F(LoaderBatchesTest, TheTextIsThatOfALoadRecordByRecord) {
  const std::uint32_t b = Batch();
  // Day and month names: date-times of many widths, lines measured by making them.
  FormatSettings wide;
  wide.ShortDateFormat = "dddd, d mmmm yyyy";
  struct Case {
    const char* name;
    std::vector<std::uint32_t> sizes;
    FormatSettings settings;
  };
  const Case cases[] = {
      {"less than a batch", {b - 1}, {}},
      {"a batch", {b}, {}},
      {"a batch and one", {b + 1}, {}},
      {"several and a part", {5 * b + 77}, {}},
      {"two files", {2 * b + 5, 3 * b + 1}, {}},
      {"lines of other widths", {3 * b + 9}, wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fs::path> files;
    std::uint32_t first = 0;
    for (const std::uint32_t size : c.sizes) {
      files.push_back(dir_.File("f" + std::to_string(files.size()) + ".buf",
                                BytesOf(MakeRecords(size, first))));
      first += size;
    }
    DocumentWindow window;
    window.files = files;
    window.settings = c.settings;
    LoadBufferFile(window);
    EXPECT_EQ(window.Records(), first);
    EXPECT_TRUE(TextOf(window.document) == LoadedOneByOne(files, c.settings));
  }
}

// Stop while batches are under way keeps the records taken before it, and their lines are
// the file's first ones.
TEST_F(LoaderBatchesTest, StopKeepsTheFilesFirstRecords) {
  const std::uint32_t b = Batch();
  const fs::path file = dir_.File("stop.buf", BytesOf(MakeRecords(12 * b)));
  DocumentWindow window;
  window.files = {file};
  window.on_events = [&](DocumentWindow& w) {
    if (w.Records() >= 2 * b) w.stop_requested = true;
  };
  LoadBufferFile(window);
  const Text all = LoadedOneByOne({file}, {});
  const Text got = TextOf(window.document);
  ASSERT_GE(window.Records(), 2 * b);
  ASSERT_LT(window.Records(), 12 * b);
  const auto shown = static_cast<std::size_t>(window.Records());
  EXPECT_EQ(std::vector(got.lines.begin(), got.lines.begin() + shown),
            std::vector(all.lines.begin(), all.lines.begin() + shown));
  EXPECT_EQ(std::vector(got.starts.begin(), got.starts.begin() + shown),
            std::vector(all.starts.begin(), all.starts.begin() + shown));
}

// A file cut short while batches read it: whatever they read before the cut is the file's
// own records in order, the rest is left, and the load ends as for any file cut short.
TEST_F(LoaderBatchesTest, AFileCutShortMeanwhileGivesItsFirstRecordsInOrder) {
  const std::uint32_t b = Batch();
  const std::uint32_t cut = 3 * b + 17;
  const fs::path file = dir_.File("cut.buf", BytesOf(MakeRecords(40 * b)));
  const Text all = LoadedOneByOne({file}, {});
  DocumentWindow window;
  window.files = {file};
  bool was_cut = false;
  window.on_events = [&](DocumentWindow& w) {
    if (!was_cut && w.Records() > 0) {
      was_cut = true;
      fs::resize_file(file, std::uintmax_t{cut} * kRecordSize);
    }
  };
  EXPECT_NO_THROW(LoadBufferFile(window));
  const Text got = TextOf(window.document);
  ASSERT_GE(window.Records(), cut);
  ASSERT_LE(window.Records(), 40 * b);
  const auto shown = static_cast<std::size_t>(window.Records());
  EXPECT_EQ(std::vector(got.lines.begin(), got.lines.begin() + shown),
            std::vector(all.lines.begin(), all.lines.begin() + shown));
}

}  // namespace
}  // namespace tirview
