/*
 * Runs the same edits, loads, undos and redos through TextDocument and through a simple model,
 * PlainDocument, and requires both to read alike after each step. Smaller tests then pin down what
 * random runs reach seldom: storage boundaries, chunk ends, formatters that outlive their load,
 * and the longest line after undos. Helpers above the tests render the expected lines with the
 * formatter itself, so a document's text is checked against lines made outside it. Text is
 * measured in UTF-16 units throughout, while the formatter's lines are UTF-8 and are converted
 * before comparing.
 */
#include "tirview/core/document/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plain_document.h"
#include "record_files.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record_line.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

using testing::MakeRecord;
using testing::PlainDocument;
using testing::Utf16;

// The most a chunk may hold: a stream that handed over a whole large range at once fails.
constexpr std::size_t kChunkBound = std::size_t{1} << 16;

const std::u16string kPhone = u"\U0001F4DE";  // one character, a surrogate pair in UTF-16

// Letters of two UTF-8 bytes but one UTF-16 unit, so a length taken in bytes differs from the
// length a document must report.
FormatSettings Cyrillic() {
  FormatSettings s{
      .ShortDateFormat = "d mmm yyyy", .DateSeparator = ".", .LongTimeFormat = "hh:mm:ss"};
  s.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                       "июл", "авг", "сен", "окт", "ноя", "дек"};
  return s;
}

// Month names past U+FFFF: record lines with surrogate pairs in them.
FormatSettings Astral() {
  FormatSettings s;
  s.ShortDateFormat = "mmm d yyyy";
  s.ShortMonthNames.fill("\xF0\x9F\x93\x9E");
  return s;
}

// The order is relied on: tests take index 0 for the default settings, 1 for Cyrillic and 2 for
// the lines with surrogate pairs. New settings belong at the end.
std::vector<SharedLineFormatter> Formatters() {
  std::vector<SharedLineFormatter> formatters;
  for (const FormatSettings& s : {FormatSettings{}, Cyrillic(), Astral()}) {
    formatters.push_back(std::make_shared<const RecordLineFormatter>(s));
  }
  return formatters;
}

// Appends records [first, first + count), rendered by `formatter`, to `document` and, where
// given, to `plain`; returns their lines.
std::vector<std::string> Load(TextDocument& document, const SharedLineFormatter& formatter,
                              std::uint32_t first, std::uint32_t count,
                              PlainDocument* plain = nullptr) {
  std::vector<std::string> lines;
  // The sum first + count must stay below 2^32. If it wrapped, the condition would be false at
  // once and nothing would be loaded; the highest start used, 4000000000 with 300 records, still
  // fits.
  for (std::uint32_t i = first; i < first + count; ++i) {
    const RawRecord raw = MakeRecord(i);
    // Rendered here and not read back from the document, so the returned lines can serve as the
    // expected text.
    lines.push_back(formatter->Line(DecodeRecord(raw)));
    document.AppendRecord(raw, formatter);
    if (plain != nullptr) plain->AppendRecord(lines.back());
  }
  return lines;
}

// The end is taken at the time of the call, so a range made before an edit doesn't follow the
// text; call it again after each change.
TextRange Whole(const TextDocument& document) { return {{0, 0}, document.End()}; }

// Equal texts, or where they part, without printing texts of a hundred thousand units.
::testing::AssertionResult SameText(const std::u16string& actual, const std::u16string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // The form with both ends copes with different sizes. When one text is the start of the other,
  // the difference is reported at the shorter one's size.
  const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << (diff.first - actual.begin());
}

// The chunks of `range`, checked as they come: none empty, none past the bound, no pair cut.
std::u16string Chunks(const TextDocument& document, TextRange range) {
  std::u16string text;
  document.ForEachChunk(range, [&](std::u16string_view chunk) {
    EXPECT_FALSE(chunk.empty());
    EXPECT_LE(chunk.size(), kChunkBound);
    // EXPECT doesn't stop the callback, so the test for an empty chunk is repeated here before
    // front() is called. The pair check compares the last unit gathered so far with the first new
    // one, which is the only place where a chunk end could part them.
    if (!text.empty() && !chunk.empty()) {
      const bool high = text.back() >= 0xD800 && text.back() < 0xDC00;
      const bool low = chunk.front() >= 0xDC00 && chunk.front() < 0xE000;
      EXPECT_FALSE(high && low) << "a surrogate pair split at " << text.size();
    }
    text.append(chunk);
  });
  return text;
}

// The whole text as its UTF-8 chunks, checked as they come: none empty, each but the last
// ending with a line break, so no character is ever cut.
std::string Utf8Chunks(const TextDocument& document) {
  std::string text;
  // Starts true so that the first chunk passes. Each chunk is judged when the next one comes,
  // which leaves the last chunk free to end without a line break.
  bool last_ended_line = true;
  document.ForEachUtf8Chunk([&](std::string_view chunk) {
    EXPECT_FALSE(chunk.empty());
    EXPECT_TRUE(last_ended_line) << "a chunk ended inside a line at " << text.size();
    last_ended_line = !chunk.empty() && chunk.back() == '\n';
    text.append(chunk);
  });
  return text;
}

// Converts the text in one go, as the reference that the joined UTF-8 chunks must equal.
std::string Utf8Of(const std::u16string& text) {
  std::string utf8;
  AppendUtf8(text, utf8);
  return utf8;
}

// --- Differential runs against the plain model ------------------------------------------

// Random edits, loads, undos and redos, applied to the document and to the plain model
// alike; after each, the two must read the same.
class DifferentialRun {
 public:
  explicit DifferentialRun(std::uint64_t seed) : rng_(seed), formatters_(Formatters()) {}

  // A new revision is demanded only when the operation says it changed something; a step without
  // change is not checked for keeping the old one. The whole text is compared on every 16th step,
  // about 156 times in 2500 steps, and samples of it on the others.
  void Step() {
    const std::uint64_t revision = document_.Revision();
    const bool changed = RandomOperation();
    if (changed) {
      EXPECT_NE(document_.Revision(), revision);
    }
    Compare(++steps_ % 16 == 0);
  }

 private:
  // Gives a number in [0, bound), and 0 for a bound of 0 without drawing from the generator.
  std::uint64_t Below(std::uint64_t bound) { return bound == 0 ? 0 : rng_() % bound; }
  bool OneIn(std::uint64_t n) { return Below(n) == 0; }

  // Returns whether the text may have changed.
  bool RandomOperation() {
    // Keeps the text small enough to compare after each step. The deletion can be undone, so an
    // undo may bring back more than 1500 lines; the next step then deletes them again.
    if (plain_.LineCount() > 1500) return SelectAllDelete();
    const std::uint64_t pick = Below(100);
    // The limits are cumulative, so an operation's share is the gap to the limit before it: typing
    // has 37 - 6 = 31 in 100, undo 91 - 79 = 12 and redo the remaining 9. A new operation has to
    // take its share from others.
    if (pick < 1) return ClearBoth();
    if (pick < 3) return LoadRun();
    if (pick < 6) return FollowRecord();
    if (pick < 37) return Type();
    if (pick < 47) return EraseRun(EditKind::kBackspace);
    if (pick < 55) return EraseRun(EditKind::kDelete);
    if (pick < 70) return ReplaceRandomRange();
    if (pick < 72) return SelectAllDelete();
    if (pick < 79) return MoveCaret();
    if (pick < 91) return UndoChain(true);
    return UndoChain(false);
  }

  bool ClearBoth() {
    document_.Clear();
    plain_.Clear();
    caret_ = {};
    return true;
  }

  bool LoadRun() {
    const auto& formatter = formatters_[Below(formatters_.size())];
    // From 1 to 40 records, or one time in four from 1 to 400.
    const auto count = static_cast<std::uint32_t>(1 + Below(OneIn(4) ? 400 : 40));
    Load(document_, formatter, next_record_, count, &plain_);
    next_record_ += count * 7919;  // far apart: numbers of every length
    return true;
  }

  // A record of a followed file: after the last record's line, wherever that is now.
  bool FollowRecord() {
    const auto& formatter = formatters_[Below(formatters_.size())];
    const RawRecord raw = MakeRecord(next_record_);
    next_record_ += 7919;
    // The model puts the line where the document says it went, so both hold the same lines
    // afterwards and later steps can compare them.
    const std::int64_t line = document_.AddRecordAfterRecords(raw, formatter);
    plain_.InsertRecordLine(line, formatter->Line(DecodeRecord(raw)));
    if (caret_.line >= line) ++caret_.line;
    return true;
  }

  std::u16string RandomText() {
    static const std::vector<std::u16string> kUnits = {u"a", u"Z", u"ж", u" ", u"\n", kPhone};
    std::u16string text;
    // Of 20 kinds, 0 gives no text and 1 gives the long text one time in eight. The rest of kind 1
    // and kinds 2 to 11 give 1 to 6 units, 12 to 17 up to 60, and 18 and 19 up to 600. A unit here
    // is one entry of the list, so a phone adds two UTF-16 units.
    const std::uint64_t kind = Below(20);
    if (kind == 0) return text;
    if (kind == 1 && OneIn(8)) {
      // Longer than a chunk, with a pair across the chunk's end.
      text = std::u16string(kChunkBound - 1, u'x');
      text.append(kPhone);
      text.append(Below(3 * kChunkBound), u'y');
      text.append(u"\nend");
      return text;
    }
    const std::uint64_t units = kind < 12 ? 1 + Below(6) : 1 + Below(kind < 18 ? 60 : 600);
    for (std::uint64_t i = 0; i < units; ++i) text += kUnits[Below(kUnits.size())];
    return text;
  }

  TextPosition RandomPosition() {
    switch (Below(10)) {
      case 0:
        return {0, 0};
      case 1:
        return plain_.End();
      case 2:
        return {plain_.LineCount() + 4, -3};  // outside: both clamp it
      default: {
        const auto line =
            static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(plain_.LineCount())));
        const auto length = static_cast<std::uint64_t>(plain_.LineLength(line));
        // Line ends get extra weight, as edits there join or split lines.
        if (OneIn(4)) return {line, OneIn(2) ? 0 : plain_.LineLength(line)};
        // The + 1 lets the column stand behind the last unit of the line. A column may also fall
        // between the two halves of a surrogate pair, which tries that case on both sides.
        return {line, static_cast<std::int64_t>(Below(length + 1))};
      }
    }
  }

  // Mostly short ranges near one another, sometimes anything up to the whole text.
  TextRange RandomRange() {
    // Clamped first, so the two ends can be ordered by comparing them. Two times in three the
    // second end lies at most 89 units after the first, otherwise anywhere, even before it, hence
    // the swap.
    TextPosition a = plain_.Clamp(RandomPosition());
    TextPosition b = plain_.Clamp(
        OneIn(3) ? RandomPosition()
                 : plain_.PositionOf(plain_.OffsetOf(a) + static_cast<std::int64_t>(Below(90))));
    if (b < a) std::swap(a, b);
    return {a, b};
  }

  // The model goes first and gives the position the document must return, which becomes the caret.
  // The result is true even when nothing is replaced by nothing, such as deleting all of an empty
  // text, so Step expects a new revision from that as well.
  bool Edit(TextRange range, const std::u16string& text, EditKind kind) {
    const TextPosition expected = plain_.Replace(range, text, kind);
    EXPECT_EQ(document_.Replace(range, text, kind), expected);
    caret_ = expected;
    return true;
  }

  // Typing at the caret, now and then over a selection.
  bool Type() {
    // The new caret may lie outside the text and is handed on as it is, so clamping inside Replace
    // is tried too.
    if (OneIn(20)) caret_ = RandomPosition();
    TextRange range{caret_, caret_};
    if (OneIn(10)) {
      range.end =
          plain_.PositionOf(plain_.OffsetOf(caret_) + 1 + static_cast<std::int64_t>(Below(5)));
    }
    // Three times in four a single letter, so that runs of typing which can merge into one undo
    // step come up often.
    return Edit(range, OneIn(4) ? RandomText() : u"q", EditKind::kTyping);
  }

  // Sometimes a long run, so runs cross line breaks and piece boundaries.
  bool EraseRun(EditKind kind) {
    bool changed = false;
    for (std::uint64_t n = 1 + Below(OneIn(3) ? 150 : 3); n > 0; --n) {
      // The call must stand before the ||. The other way round, the first successful erase would
      // make the rest of the loop skip its calls.
      changed = EraseAtCaret(kind) || changed;
    }
    return changed;
  }

  bool EraseAtCaret(EditKind kind) {
    const std::int64_t at = plain_.OffsetOf(caret_);
    const std::int64_t other = kind == EditKind::kBackspace ? at - 1 : at + 1;
    // Backspace at offset 0 would go to -1 and Delete at the end to one past the count; both leave
    // the text alone and report no change.
    if (other < 0 || other > plain_.CharacterCount()) return false;
    const TextPosition there = plain_.PositionOf(other);
    // The caret may be outside the text, while the other end comes from a valid offset; clamping
    // puts both ends on the same footing.
    const TextPosition here = plain_.Clamp(caret_);
    // A caller may pass text with any kind; such an edit never joins a run.
    return Edit(kind == EditKind::kBackspace ? TextRange{there, here} : TextRange{here, there},
                OneIn(40) ? u"r" : u"", kind);
  }

  bool ReplaceRandomRange() { return Edit(RandomRange(), RandomText(), EditKind::kOther); }

  // An ordinary edit that can be undone, unlike ClearBoth, which drops the history with the text.
  bool SelectAllDelete() { return Edit({{0, 0}, plain_.End()}, u"", EditKind::kOther); }

  bool MoveCaret() {
    caret_ = RandomPosition();
    // Both sides are told that the caret moved, so that they agree on where a run of typing ends.
    // Telling only one would make later undos take back different amounts.
    document_.BreakUndoMerge();
    plain_.BreakUndoMerge();
    return false;
  }

  bool UndoChain(bool undo) {
    bool changed = false;
    for (std::uint64_t n = 1 + Below(OneIn(5) ? 60 : 4); n > 0; --n) {
      const auto expected = undo ? plain_.Undo() : plain_.Redo();
      const auto actual = undo ? document_.Undo() : document_.Redo();
      EXPECT_EQ(actual, expected);
      // Stops only after the results were compared, so the document must also have had nothing
      // left to undo or redo at this point.
      if (!expected) break;
      caret_ = expected->end;
      changed = true;
    }
    return changed;
  }

  // The cheap totals come first, since the samples below draw lines and offsets from the model's
  // counts. A failed ASSERT leaves only this function; the test's loop notices it through
  // HasFailure.
  void Compare(bool whole) {
    ASSERT_EQ(document_.LineCount(), plain_.LineCount());
    ASSERT_EQ(document_.CharacterCount(), plain_.CharacterCount());
    ASSERT_EQ(document_.End(), plain_.End());
    ASSERT_EQ(document_.IsEmpty(), plain_.CharacterCount() == 0);
    ASSERT_EQ(document_.CanUndo(), plain_.CanUndo());
    ASSERT_EQ(document_.CanRedo(), plain_.CanRedo());
    // Exact after edits and undos too, so a scroll range follows the text as it is.
    ASSERT_EQ(document_.LongestLineLength(), plain_.LongestLineLength());
    for (int n = 0; n < 3; ++n) {
      const TextPosition p = RandomPosition();
      ASSERT_EQ(document_.Clamp(p), plain_.Clamp(p)) << ::testing::PrintToString(p);
      ASSERT_EQ(document_.OffsetOf(p), plain_.OffsetOf(p)) << ::testing::PrintToString(p);
      // Reaches from two before the text to two past its end: with 10 characters, Below(15) - 2
      // gives -2 to 12.
      const auto offset = static_cast<std::int64_t>(
                              Below(static_cast<std::uint64_t>(plain_.CharacterCount()) + 5)) -
                          2;
      ASSERT_EQ(document_.PositionOf(offset), plain_.PositionOf(offset)) << offset;
      const std::int64_t line = p.line % plain_.LineCount();
      ASSERT_EQ(document_.LineLength(line), plain_.LineLength(line)) << line;
      ASSERT_TRUE(SameText(document_.Line(line), plain_.Line(line))) << line;
    }
    const TextRange range = RandomRange();
    ASSERT_TRUE(SameText(document_.Text(range), plain_.Text(range)))
        << ::testing::PrintToString(range);
    ASSERT_TRUE(SameText(Chunks(document_, range), plain_.Text(range)))
        << ::testing::PrintToString(range);
    // The last line is exclusive and may lie up to two past the end of the text, so stopping at
    // the end is checked as well.
    CompareLines(range.begin.line, range.end.line + 1 + static_cast<std::int64_t>(Below(3)));
    if (whole) {
      ASSERT_TRUE(SameText(document_.Text(Whole(document_)), plain_.Text()));
      ASSERT_TRUE(SameText(Chunks(document_, Whole(document_)), plain_.Text()));
      // Compared as a bool, so a failure doesn't print both texts.
      ASSERT_TRUE(Utf8Chunks(document_) == Utf8Of(plain_.Text()));
    }
  }

  void CompareLines(std::int64_t first, std::int64_t last) {
    std::int64_t expected = first;
    document_.ForEachLine(first, last, [&](std::int64_t line, std::u16string_view text) {
      ASSERT_EQ(line, expected++);
      ASSERT_TRUE(SameText(std::u16string(text), plain_.Line(line))) << line;
    });
    // Catches lines left out at the end, which the checks inside the callback can't see.
    EXPECT_EQ(expected, std::min(last, plain_.LineCount()));
  }

  std::mt19937_64 rng_;
  std::vector<SharedLineFormatter> formatters_;
  TextDocument document_;
  PlainDocument plain_;
  // May lie outside the text after a random move; code that needs a real position clamps it or
  // goes through its offset.
  TextPosition caret_;
  // Shared by loads and followed records, and moved on by more than the records used, so numbers
  // don't come up twice within a run unless the counter wraps.
  std::uint32_t next_record_ = 0;
  std::uint64_t steps_ = 0;
};

class TextDocumentDifferentialTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(TextDocumentDifferentialTest, ReadsLikeThePlainModelThroughLongRandomSessions) {
  DifferentialRun run(GetParam());
  for (int step = 0; step < 2500; ++step) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    run.Step();
    // After a first difference the two texts have parted, and further steps would only add
    // failures that follow from it.
    if (HasFailure()) return;
  }
}

// Within one build a seed repeats its session exactly, so a failure can be replayed by its seed
// and step. Adding or reordering random draws changes what each seed does.
INSTANTIATE_TEST_SUITE_P(Seeds, TextDocumentDifferentialTest,
                         ::testing::Values(1u, 2u, 3u, 20240305u, 987654321u));

// --- Loaded lines ------------------------------------------------------------------------

TEST(TextDocumentTest, RecordLinesReadAsTheLinesTheyWereLoadedWith) {
  for (const SharedLineFormatter& formatter : Formatters()) {
    TextDocument document;
    const std::vector<std::string> lines = Load(document, formatter, 4000000000u, 300);
    // 300 record lines and the empty line after the last break.
    ASSERT_EQ(document.LineCount(), 301);
    std::int64_t characters = 0;
    std::int64_t longest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto line = static_cast<std::int64_t>(i);
      ASSERT_EQ(document.Line(line), Utf16(lines[i])) << i;
      ASSERT_EQ(document.LineLength(line), static_cast<std::int64_t>(Utf16(lines[i]).size()));
      // The + 1 counts the line break; the empty last line adds nothing.
      characters += document.LineLength(line) + 1;
      longest = std::max(longest, document.LineLength(line));
    }
    EXPECT_EQ(document.Line(300), u"");
    EXPECT_EQ(document.CharacterCount(), characters);
    EXPECT_EQ(document.LongestLineLength(), longest);
    EXPECT_FALSE(document.CanUndo());
  }
}

// Settings changed after a load (a new formatter) never alter the lines already shown,
// even once the loader has let go of the formatter it used.
TEST(TextDocumentTest, LinesKeepTheFormatterOfTheirLoad) {
  TextDocument document;
  std::vector<std::string> lines;
  {
    const auto first = std::make_shared<const RecordLineFormatter>(FormatSettings{});
    lines = Load(document, first, 0, 50);
  }
  const auto later = std::make_shared<const RecordLineFormatter>(Cyrillic());
  const std::vector<std::string> more = Load(document, later, 50, 50);
  lines.insert(lines.end(), more.begin(), more.end());
  // Makes sure that the two formatters give lines of different length, as otherwise the checks
  // below could pass with the wrong one in use.
  ASSERT_NE(lines[0].size(), more[0].size());
  // An edit across both loads, undone, leaves record lines that render as before.
  document.Replace({{49, 3}, {50, 4}}, u"edit");
  ASSERT_TRUE(document.Undo());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(document.Line(static_cast<std::int64_t>(i)), Utf16(lines[i])) << i;
  }
}

TEST(TextDocumentTest, AppendGoesInFrontOfTheLastLineAndForgetsTheHistory) {
  const auto formatter = Formatters()[0];
  TextDocument document;
  document.Replace({{0, 0}, {0, 0}}, u"typed", EditKind::kTyping);
  ASSERT_TRUE(document.CanUndo());
  const std::vector<std::string> lines = Load(document, formatter, 7, 2);
  EXPECT_EQ(document.LineCount(), 3);
  EXPECT_EQ(document.Line(0), Utf16(lines[0]));
  EXPECT_EQ(document.Line(1), Utf16(lines[1]));
  EXPECT_EQ(document.Line(2), u"typed");
  // Its steps would now undo at the wrong lines.
  EXPECT_FALSE(document.CanUndo());
  EXPECT_EQ(document.Undo(), std::nullopt);
}

TEST(TextDocumentTest, AppendAfterClearStartsAfresh) {
  const auto formatter = Formatters()[1];
  TextDocument document;
  Load(document, formatter, 0, 20);
  // Leaves an edit in the history and typed text among the records, so the checks below show that
  // Clear drops both.
  document.Replace({{3, 2}, {9, 1}}, u"x\ny", EditKind::kOther);
  const std::uint64_t revision = document.Revision();
  document.Clear();
  EXPECT_NE(document.Revision(), revision);
  EXPECT_TRUE(document.IsEmpty());
  EXPECT_EQ(document.LineCount(), 1);
  EXPECT_EQ(document.LongestLineLength(), 0);
  EXPECT_FALSE(document.CanUndo());
  EXPECT_FALSE(document.CanRedo());
  const std::vector<std::string> lines = Load(document, formatter, 100, 3);
  ASSERT_EQ(document.LineCount(), 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(document.Line(static_cast<std::int64_t>(i)), Utf16(lines[i]));
  }
  EXPECT_EQ(document.Line(3), u"");
}

// Records are stored in blocks; lookups must hold at and around every kind of boundary,
// lines of more than 65535 units included.
TEST(TextDocumentTest, LookupsHoldAcrossStorageBoundaries) {
  FormatSettings wordy;
  wordy.ShortDateFormat = "mmm";
  wordy.ShortMonthNames.fill(std::string(70000, 'm'));
  const auto formatters = Formatters();
  TextDocument document;
  std::vector<std::string> lines = Load(document, formatters[0], 0, 70000);
  // A braced list is evaluated from left to right, which matters because each Load appends: the
  // three long lines come first as 70000 to 70002, then the Cyrillic ones as 70003 to 140002.
  for (const auto& more :
       {Load(document, std::make_shared<const RecordLineFormatter>(wordy), 70000, 3),
        Load(document, formatters[1], 70003, 70000)}) {
    lines.insert(lines.end(), more.begin(), more.end());
  }
  // Holds the offset of each line's start and, at the end, the size of the whole text. A line's
  // length is the gap to the next start less one for its break.
  std::vector<std::int64_t> starts{0};
  std::u16string text;
  for (const std::string& line : lines) {
    text += Utf16(line) + u"\n";
    starts.push_back(static_cast<std::int64_t>(text.size()));
  }
  EXPECT_TRUE(SameText(document.Text(Whole(document)), text));
  EXPECT_GT(document.LongestLineLength(), 140000);
  // Lines beside 64, 128, 65536 and 131072, beside the joins of the three loads, and the last
  // record. For that one, the next start is the empty line at the end.
  for (const std::int64_t line : {0, 1, 63, 64, 65, 127, 128, 65535, 65536, 65537, 69999, 70000,
                                  70001, 70002, 70003, 131071, 131072, 131073, 140002}) {
    SCOPED_TRACE(line);
    const auto i = static_cast<std::size_t>(line);
    const std::int64_t length = starts[i + 1] - starts[i] - 1;
    ASSERT_EQ(document.LineLength(line), length);
    ASSERT_TRUE(SameText(document.Line(line), Utf16(lines[i])));
    ASSERT_EQ(document.OffsetOf({line, 0}), starts[i]);
    ASSERT_EQ(document.OffsetOf({line, length}), starts[i] + length);
    ASSERT_EQ(document.PositionOf(starts[i]), (TextPosition{line, 0}));
    ASSERT_EQ(document.PositionOf(starts[i] + length), (TextPosition{line, length}));
    ASSERT_EQ(document.PositionOf(starts[i + 1]), (TextPosition{line + 1, 0}));
  }
  std::int64_t expected = 65530;
  document.ForEachLine(65530, 65540, [&](std::int64_t line, std::u16string_view view) {
    ASSERT_EQ(line, expected++);
    ASSERT_EQ(std::u16string(view), Utf16(lines[static_cast<std::size_t>(line)]));
  });
  EXPECT_EQ(expected, 65540);
}

// Deleting every line of a load keeps the records in the undo step, not their text.
TEST(TextDocumentTest, DeletingAWholeLoadUndoesAndRedoes) {
  TextDocument document;
  Load(document, Formatters()[2], 0, 30000);
  const std::u16string text = document.Text(Whole(document));
  document.Replace(Whole(document), u"");
  EXPECT_TRUE(document.IsEmpty());
  const auto back = document.Undo();
  ASSERT_TRUE(back);
  // Undo answers with the range it restored, here everything, and Whole is taken after the undo.
  // Redo leaves an empty range where the text was.
  EXPECT_EQ(*back, Whole(document));
  EXPECT_TRUE(SameText(document.Text(Whole(document)), text));
  EXPECT_EQ(document.Redo(), (TextRange{{0, 0}, {0, 0}}));
  EXPECT_TRUE(document.IsEmpty());
}

// --- Chunks ------------------------------------------------------------------------------

// A text line of every length around the chunk's size, then record lines and text with
// surrogate pairs: wherever a chunk ends, no pair is cut and nothing is lost.
TEST(TextDocumentChunksTest, ChunkEndsNeverCutAPairWhereverTheyFall) {
  const auto astral = Formatters()[2];
  // With n letters and a break in front, the bound falls 89 units into what follows at n = 65446,
  // right after the break at 65535, and inside or at the end of the letters from 65536 on.
  for (std::size_t n = kChunkBound - 90; n <= kChunkBound + 2; ++n) {
    TextDocument document;
    Load(document, astral, 0, 3);
    document.Replace({{0, 0}, {0, 0}}, std::u16string(n, u'a') + u"\n");
    document.Replace({document.End(), document.End()}, kPhone + kPhone + u"\n" + kPhone);
    const std::u16string text = Chunks(document, Whole(document));
    ASSERT_TRUE(SameText(text, document.Text(Whole(document)))) << n;
    // Chunks reports a cut pair with EXPECT while the joined text still matches, so this check is
    // what ends the loop in that case.
    ASSERT_FALSE(HasFailure()) << n;
  }
}

TEST(TextDocumentChunksTest, LinesLongerThanAChunkComeInSeveral) {
  std::u16string line;
  for (std::size_t i = 0; line.size() < 5 * kChunkBound; ++i) line += i % 7 == 0 ? kPhone : u"b";
  TextDocument document;
  Load(document, Formatters()[0], 0, 2);
  // Inserted at column 5, so column c of this line is unit c - 5 of the long text.
  document.Replace({{1, 5}, {1, 5}}, line);
  struct Case {
    const char* what;
    TextRange range;
  };
  const std::vector<Case> cases = {
      {"whole text", Whole(document)},
      {"from the middle of a record line", {{0, 9}, document.End()}},
      {"within the long line", {{1, 100}, {1, static_cast<std::int64_t>(3 * kChunkBound + 1)}}},
      {"empty", {{1, 7}, {1, 7}}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameText(Chunks(document, c.range), document.Text(c.range))) << c.what;
  }
  // Columns 100 to 196609 are units 95 to 196604 of the long text. The pattern repeats every 8
  // units with the pair in the first two, so neither end of the range cuts a pair. The index
  // depends on the order of the cases.
  EXPECT_TRUE(SameText(document.Text(cases[2].range), line.substr(95, 3 * kChunkBound + 1 - 100)));
}

}  // namespace
}  // namespace tirview

namespace tirview {
namespace {

// The longest line as the text is now: a long line undone, deleted or split no longer counts.
TEST(TextDocumentLongest, FollowsEditsAndUndos) {
  TextDocument document;
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  RawRecord raw{};
  // The same record each time gives lines of equal length, so any of them can go without changing
  // the longest.
  for (int i = 0; i < 1000; ++i) document.AppendRecord(raw, formatter);
  const std::int64_t loaded = document.LongestLineLength();
  ASSERT_GT(loaded, 0);
  const std::u16string long_line(500, u'x');
  struct Step {
    const char* what;
    std::function<void()> run;
    std::int64_t longest;
  };
  const Step steps[] = {
      {"a long line typed in the middle", [&] { document.Replace({{500, 3}, {500, 3}}, long_line); },
       loaded + 500},
      {"undone", [&] { document.Undo(); }, loaded},
      {"redone", [&] { document.Redo(); }, loaded + 500},
      {"split in two", [&] { document.Replace({{500, 253}, {500, 253}}, u"\n"); },
       std::max<std::int64_t>(253, loaded + 500 - 253)},
      {"both halves deleted",
       [&] { document.Replace({{500, 0}, {501, document.LineLength(501)}}, u""); }, loaded},
      {"every line deleted", [&] { document.Replace({{0, 0}, document.End()}, u""); }, 0},
      {"and undone", [&] { document.Undo(); }, loaded},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run();
    EXPECT_EQ(document.LongestLineLength(), s.longest);
  }
}

}  // namespace
}  // namespace tirview
