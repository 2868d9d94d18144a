/*
 * Checks the text search: its direction, going round the end, case folding, progress calls and
 * edits made during them. Small cases state the match outright, while the larger ones compare
 * FindText with FindLineByLine, a plain search over copies of the lines. Load fills documents with
 * record lines under chosen settings, and text typed among them makes a search cross from one kind
 * of line to the other. Positions count UTF-16 units, so a character beyond U+FFFF takes two
 * columns.
 */
#include "tirview/core/search/document_find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plain_document.h"
#include "record_files.h"

namespace tirview {
namespace {

using testing::MakeRecord;

// Three lines: "alpha beta", "Бета gamma", "beta" (no line break at the end).
void Fill(TextDocument& document) { document.Replace({}, u"alpha beta\nБета gamma\nbeta"); }

TEST(FindTextTest, FindsGoesRoundAndSaysSo) {
  struct Case {
    const char* name;
    std::u16string needle;
    TextPosition from;
    FindOptions options;
    std::optional<TextRange> match;
    // Compared only when a match is expected.
    bool wrapped;
  };
  const FindOptions fwd{};
  const FindOptions back{.forward = false};
  const FindOptions exact{.case_sensitive = true};
  const Case cases[] = {
      {"forward from the start", u"beta", {0, 0}, fwd, TextRange{{0, 6}, {0, 10}}, false},
      {"forward, Cyrillic of another case", u"бета", {0, 7}, fwd, TextRange{{1, 0}, {1, 4}}, false},
      {"forward past the caret", u"beta", {0, 7}, fwd, TextRange{{2, 0}, {2, 4}}, false},
      {"forward round the end", u"alpha", {1, 0}, fwd, TextRange{{0, 0}, {0, 5}}, true},
      {"forward round to the same line", u"alpha", {0, 3}, fwd, TextRange{{0, 0}, {0, 5}}, true},
      {"backward before the caret", u"beta", {2, 4}, back, TextRange{{2, 0}, {2, 4}}, false},
      {"backward skips what ends after the caret",
       u"beta",
       {2, 3},
       back,
       TextRange{{0, 6}, {0, 10}},
       false},
      {"backward round the start", u"gamma", {0, 2}, back, TextRange{{1, 5}, {1, 10}}, true},
      {"case box: Cyrillic capital only", u"бета", {0, 0}, exact, std::nullopt, false},
      {"case box: exact case found", u"Бета", {2, 0}, exact, TextRange{{1, 0}, {1, 4}}, true},
      {"no match", u"delta", {1, 2}, fwd, std::nullopt, false},
      {"empty needle", u"", {0, 0}, fwd, std::nullopt, false},
      {"line break in the needle", u"beta\nБ", {0, 0}, fwd, std::nullopt, false},
  };
  for (const Case& c : cases) {
    TextDocument document;
    Fill(document);
    const auto found = FindText(document, c.needle, c.from, c.options);
    ASSERT_EQ(found.has_value(), c.match.has_value()) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->range, *c.match) << c.name;
    EXPECT_EQ(found->wrapped, c.wrapped) << c.name;
  }
}

TEST(FindTextTest, FindsInRecordLinesAndInTextTypedAmongThem) {
  TextDocument document;
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  const auto records = testing::MakeRecords(1000);
  for (const RawRecord& raw : records) document.AppendRecord(raw, formatter);
  // Record 777's number holds its digits, lowest first, then zeros.
  auto found = FindText(document, u"77700000", {0, 0}, {});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->range.begin, (TextPosition{777, 13}));
  // Typed into the middle of a record line, found across the edit.
  document.Replace({{500, 2}, {500, 2}}, u"XYZ");
  found = FindText(document, u"12xyz3", {600, 0}, {});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->range, (TextRange{{500, 0}, {500, 6}}));
  EXPECT_TRUE(found->wrapped);
}

TEST(FindTextTest, ALongSearchReportsProgressAndCanBeAbandoned) {
  TextDocument document;
  std::u16string text;
  // The needle sits behind 200,000 lines, far enough for a progress call to come before the match;
  // returning false there must end the search without a second call.
  for (int i = 0; i < 200'000; ++i) text += u"line\n";
  document.Replace({}, text + u"needle");
  int calls = 0;
  const auto abandoned = FindText(document, u"needle", {0, 0}, {}, [&](std::int64_t) {
    ++calls;
    return false;
  });
  EXPECT_FALSE(abandoned);
  EXPECT_EQ(calls, 1);
  const auto found = FindText(document, u"needle", {0, 0}, {}, [](std::int64_t) { return true; });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->range.begin.line, 200'000);
}

FormatSettings CyrillicMonths() {
  FormatSettings s{
      .ShortDateFormat = "d mmm yyyy", .DateSeparator = ".", .LongTimeFormat = "hh:mm:ss"};
  s.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                       "июл", "авг", "сен", "окт", "ноя", "дек"};
  return s;
}

// Markers in capitals: ASCII letters of both cases in record lines.
FormatSettings CapitalMarkers() { return {.TimeAMString = "AM", .TimePMString = "PM"}; }

// Month names past U+FFFF: a surrogate pair in every date.
FormatSettings AstralMonths() {
  FormatSettings s;
  s.ShortDateFormat = "mmm d yyyy";
  // All twelve names are the same, so a date in this load shows the day and the year but not which
  // month it is.
  s.ShortMonthNames.fill("\xF0\x9F\x93\x9E");
  return s;
}

// Appends the records numbered from `first` on. Called in turn on an empty document with adjoining
// ranges, it puts record i on line i.
void Load(TextDocument& document, const FormatSettings& settings, std::uint32_t first,
          std::uint32_t count) {
  const auto formatter = std::make_shared<const RecordLineFormatter>(settings);
  for (std::uint32_t i = first; i < first + count; ++i) {
    const RawRecord raw = MakeRecord(i);
    document.AppendRecord(raw, formatter);
  }
}

// The lines of `document`, each as it is and folded.
struct Lines {
  std::vector<std::u16string> plain;
  std::vector<std::u16string> folded;
};

Lines LinesOf(const TextDocument& document) {
  Lines lines;
  for (std::int64_t i = 0; i < document.LineCount(); ++i) {
    lines.plain.push_back(document.Line(i));
    lines.folded.push_back(lines.plain.back());
    std::u16string& folded = lines.folded.back();
    // Folding goes unit by unit, which keeps the length, so a column found in the folded line is
    // also right for the plain one. A surrogate pair is passed as two separate halves.
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldCase);
  }
  return lines;
}

// The search done the obvious way: line after line from the line of `from`, every match of
// a line tried in the order of the search.
std::optional<FindResult> FindLineByLine(const Lines& text, std::u16string needle,
                                         TextPosition from, const FindOptions& options) {
  if (!options.case_sensitive)
    std::transform(needle.begin(), needle.end(), needle.begin(), FoldCase);
  const auto& lines = options.case_sensitive ? text.plain : text.folded;
  const auto length = static_cast<std::int64_t>(needle.size());
  const auto count = static_cast<std::int64_t>(lines.size());
  const bool forward = options.forward;
  // The starting line is visited twice: at i = 0 for the matches on the near side of the caret,
  // and at i = count, after the full round, for those left out the first time.
  for (std::int64_t i = 0; i <= count; ++i) {
    const std::int64_t line = forward ? (from.line + i) % count : (from.line - i + count) % count;
    const std::u16string& line_text = lines[static_cast<std::size_t>(line)];
    std::vector<std::int64_t> starts;
    // Moving on by one unit instead of the needle's length also finds matches that overlap.
    for (auto at = line_text.find(needle); at != std::u16string::npos;
         at = line_text.find(needle, at + 1))
      starts.push_back(static_cast<std::int64_t>(at));
    if (!forward) std::reverse(starts.begin(), starts.end());
    for (const std::int64_t start : starts) {
      // True for a match that the caret has already passed in the direction of the search. For
      // "alpha" from {0, 3}, start 0 < 3 skips it at i = 0, and it is returned at i = count as
      // wrapped.
      const bool before = forward ? start < from.column : start + length > from.column;
      if ((i == 0 && before) || (i == count && !before)) continue;
      const bool wrapped = i == count || (forward ? line < from.line : line > from.line);
      return FindResult{{{line, start}, {line, start + length}}, wrapped};
    }
  }
  return std::nullopt;
}

// Loads under three settings, with text typed among them, many lines each: enough for a
// search to be shared out between threads, so a share's first match must give way to an
// earlier share's.
TEST(FindTextTest, FindsInRecordLinesWhatALineByLineSearchFinds) {
  TextDocument document;
  Load(document, CapitalMarkers(), 0, 1500);
  Load(document, CyrillicMonths(), 1500, 1500);
  Load(document, AstralMonths(), 3000, 1500);
  document.Replace({{2250, 0}, {2250, 0}}, u"МАРТ | ");
  document.Replace({{3750, 3}, {3750, 5}}, u"\U0001F4DE мар");
  // Two lines go and two come, so the line numbers behind them stay as they were.
  document.Replace({{100, 0}, {102, 0}}, u"1234\nБета\n");
  const Lines lines = LinesOf(document);
  struct Case {
    const char* name;
    std::u16string needle;
  };
  // The expected answers come from the reference search, so a row may well find nothing with the
  // case matched, such as "9 pm" where the markers are capitals; then FindText has to find nothing
  // as well.
  const Case cases[] = {
      {"digits in many lines", u"0 | 5"},
      {"digits in few lines", u"7734"},
      {"seconds, then a time marker", u"9 pm"},
      {"a Cyrillic month, either case", u"МАР 2024"},
      {"a year after a month name", u"2024 1"},
      {"a Cyrillic word in typed lines", u"бета"},
      {"a surrogate pair in a record line", u"\U0001F4DE 5 2024"},
      {"half of a surrogate pair", std::u16string(1, u'\xD83D')},
      {"absent", u"мая 2024"},
      {"the end of a line", u"| 499"},
      {"a whole record line", lines.plain[700]},
  };
  // The caret stands at the very start, inside the typed "МАРТ", at the start of an edited line,
  // and far along the last record line.
  const TextPosition starts[] = {{0, 0}, {2250, 3}, {3750, 0}, {4499, 80}};
  for (const Case& c : cases) {
    for (const TextPosition from : starts) {
      for (const FindOptions options :
           {FindOptions{}, FindOptions{.forward = false}, FindOptions{.case_sensitive = true},
            FindOptions{.forward = false, .case_sensitive = true}}) {
        SCOPED_TRACE(::testing::Message() << c.name << " from " << from.line << ":" << from.column
                                          << (options.forward ? " forward" : " backward")
                                          << (options.case_sensitive ? ", case matched" : ""));
        const auto expected = FindLineByLine(lines, c.needle, from, options);
        const auto found = FindText(document, c.needle, from, options);
        ASSERT_EQ(found.has_value(), expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->range, expected->range);
        EXPECT_EQ(found->wrapped, expected->wrapped);
      }
    }
  }
}

// Marks close together and far apart, so that some share of the lines holds a match while
// an earlier share holds one too.
TEST(FindTextTest, TheFirstMatchInSearchOrderWins) {
  TextDocument document;
  Load(document, FormatSettings{}, 0, 20000);
  // Typed without a line break, so the numbers of the lines do not move.
  for (const std::int64_t line : {2048, 2049, 6000, 17951, 17952})
    document.Replace({{line, 0}, {line, 0}}, u"mark");
  struct Case {
    TextPosition from;
    bool forward;
    std::int64_t line;
    bool wrapped;
  };
  // A caret at column 1 has passed the start of the mark on its line, so a forward search goes on
  // to the next one. Backward from column 0 the mark of that line ends after the caret, so {17952,
  // 0} leads to 17951, and {2048, 0} goes round to 17952.
  const Case cases[] = {
      {{0, 0}, true, 2048, false},      {{2048, 1}, true, 2049, false},
      {{2049, 1}, true, 6000, false},   {{17952, 1}, true, 2048, true},
      {{0, 0}, false, 17952, true},     {{17952, 0}, false, 17951, false},
      {{17951, 0}, false, 6000, false}, {{2048, 0}, false, 17952, true},
  };
  for (const Case& c : cases) {
    const auto found = FindText(document, u"MARK", c.from, {.forward = c.forward});
    ASSERT_TRUE(found) << c.from.line;
    EXPECT_EQ(found->range.begin, (TextPosition{c.line, 0})) << c.from.line;
    EXPECT_EQ(found->wrapped, c.wrapped) << c.from.line;
  }
}

// The caller handles events during a progress call; an edit there ends the search, as the
// lines left to search are no longer the ones it set out to search.
TEST(FindTextTest, AnEditDuringAProgressCallEndsTheSearch) {
  TextDocument document;
  Load(document, FormatSettings{}, 0, 300'000);
  // Placed near the end so that a progress call comes before the match is reached.
  document.Replace({{299'000, 0}, {299'000, 0}}, u"needle");
  int calls = 0;
  const auto edited = FindText(document, u"needle", {0, 0}, {}, [&](std::int64_t) {
    // Only the first call edits, and it still returns true: the search must notice the change by
    // itself and not call again. The edit stays in the document, and a new search then finds the
    // needle on its old line.
    if (++calls == 1) document.Replace({{0, 0}, {0, 0}}, u"x");
    return true;
  });
  EXPECT_FALSE(edited);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(document.Line(0).front(), u'x');
  const auto found = FindText(document, u"needle", {0, 0}, {}, [](std::int64_t) { return true; });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->range.begin, (TextPosition{299'000, 0}));
}

// Every pair of letters of code page 1251 in its two cases, and letters of other scripts, as
// Qt's Unicode tables fold them: found either way round unless the case is matched.
TEST(FindTextTest, LettersOfEveryScriptMatchTheirOtherCase) {
  struct Case {
    const char* name;
    // The two fields are simply two forms that fold alike; in the row for long s this one holds
    // the plain small letter.
    std::u16string capital;
    std::u16string small;
  };
  const Case cases[] = {
      {"Latin of code page 1251", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"abcdefghijklmnopqrstuvwxyz"},
      {"Russian", u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁ", u"абвгдежзийклмнопрстуфхцчшщъыьэюяё"},
      {"Ukrainian", u"ҐЄІЇ", u"ґєії"},
      {"Ґ alone", u"Ґ", u"ґ"},
      {"Belarusian", u"Ў", u"ў"},
      {"Serbian and Macedonian", u"ЂЃЉЊЌЋЏЈЅ", u"ђѓљњќћџјѕ"},
      {"Cyrillic beyond code page 1251", u"ѢѲӀӨҚ", u"ѣѳӏөқ"},
      {"Latin with accents", u"ÀÉÎÕÜÇŁŞŽĞÆØÞ", u"àéîõüçłşžğæøþ"},
      {"Greek, final sigma among them", u"ΑΒΓΣΣΩ", u"αβγσςω"},
      {"Armenian", u"ԱԲԳ", u"աբգ"},
      {"Georgian capitals", u"ᲐᲑᲒ", u"აბგ"},
      {"Glagolitic", u"ⰀⰁ", u"ⰰⰱ"},
      {"Cherokee, which folds to its capitals", u"ᎠᎡᎢ", u"ꭰꭱꭲ"},
      {"full-width Latin", u"ＡＢＣ", u"ａｂｃ"},
      {"the Kelvin sign and k", u"\u212A", u"k"},
      {"long s and s", u"s", u"\u017F"},
      {"Deseret, beyond U+FFFF", u"\U00010400\U00010401", u"\U00010428\U00010429"},
      {"Adlam", u"\U0001E900", u"\U0001E922"},
      {"Osage among Latin", u"A\U000104B0b", u"a\U000104D8B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool capital_in_text : {true, false}) {
      TextDocument document;
      // Two units stand before the word, hence column 2 in the expected range. Both forms in a row
      // have the same number of units, and a letter such as those of Deseret counts as two.
      document.Replace({}, u"x " + (capital_in_text ? c.capital : c.small) + u" y");
      const std::u16string& needle = capital_in_text ? c.small : c.capital;
      const auto found = FindText(document, needle, {0, 0}, {});
      ASSERT_TRUE(found);
      EXPECT_EQ(found->range,
                (TextRange{{0, 2}, {0, 2 + static_cast<std::int64_t>(needle.size())}}));
      // With the case matched the same needle must find nothing, which also proves that the two
      // forms really differ.
      EXPECT_FALSE(FindText(document, needle, {0, 0}, {.case_sensitive = true}));
    }
  }
}

// Record lines are searched in their UTF-8 bytes; an ASCII needle must still meet the letters
// beyond ASCII that fold to its own.
TEST(FindTextTest, AnAsciiNeedleFindsTheLettersBeyondAsciiThatFoldToIt) {
  TextDocument document;
  // The markers are the Kelvin sign and long s, three and two bytes in UTF-8, so record lines hold
  // letters that match a needle of one byte.
  Load(document, {.TimeAMString = "\u212A", .TimePMString = "\u017F"}, 0, 3000);
  document.Replace({{150, 0}, {150, 0}}, u"x");
  const Lines lines = LinesOf(document);
  for (const std::u16string needle : {u"K", u"s", u"k", u"S", u"\u212A", u"\u017F"}) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(::testing::Message() << lines.plain.size() << (forward ? " forward" : " back"));
      const FindOptions options{.forward = forward};
      const auto expected = FindLineByLine(lines, needle, {7, 3}, options);
      // The reference must find something, or the comparison below would have nothing to compare.
      ASSERT_TRUE(expected);
      const auto found = FindText(document, needle, {7, 3}, options);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->range, expected->range);
    }
  }
}

}  // namespace
}  // namespace tirview
