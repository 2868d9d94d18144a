#include "tirview/core/document_find.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "record_files.h"

namespace tirview {
namespace {

// Three lines: "alpha beta", "Бета gamma", "beta" (no line break at the end).
void Fill(TextDocument& document) { document.Replace({}, u"alpha beta\nБета gamma\nbeta"); }

TEST(FindTextTest, FindsGoesRoundAndSaysSo) {
  struct Case {
    const char* name;
    std::u16string needle;
    TextPosition from;
    FindOptions options;
    std::optional<TextRange> match;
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

}  // namespace
}  // namespace tirview
