#include "tirview/core/record/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tirview {
namespace {

TEST(TextLengthTest, MatchesOneByOneCountOnRandomTexts) {
  std::mt19937 rng(3);
  const std::vector<std::string> pieces = {"a", "ж", "€", "\xF0\x9F\x98\x80", " ", "0"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int n = 0; n < 300; ++n) {
    std::string text;
    std::size_t characters = 0;
    for (int i = n % 40; i > 0; --i, ++characters) text += pieces[pick(rng)];
    ASSERT_EQ(TextLength(text), characters) << text;
  }
}

TEST(TextLengthTest, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"", 0}, {"abc", 3}, {"ёж", 2}, {"05 марта", 8}, {"€", 1}, {"a\xF0\x9F\x98\x80z", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLength(c.text), c.length) << c.text;
}

struct PadCase {
  std::string pad;
  std::string value;
  int width;
  std::string expected;
};

TEST(PadRightTest, AppendsPadUntilTheWidthIsReachedAndNeverCuts) {
  const std::vector<PadCase> cases = {
      {" ", "", 3, "   "},
      {" ", "ab", 5, "ab   "},
      {" ", "abcde", 5, "abcde"},
      {" ", "abcdef", 3, "abcdef"},
      {" ", "x", 0, "x"},
      {" ", "", 0, ""},
      {" ", "ёж", 4, "ёж  "},   // Cyrillic counts one per character
      {"ab", "x", 4, "xabab"},  // the whole pad is appended each time
      {"ж", "a", 3, "aжж"},
      {" ", "12345", 10, "12345     "},
      {" ", "8123456", 10, "8123456   "},
  };
  for (const PadCase& c : cases) {
    EXPECT_EQ(PadRight(c.pad, c.value, c.width), c.expected)
        << "'" << c.value << "' to " << c.width;
  }
  EXPECT_EQ(TextLength(PadRight(" ", "", 255)), 255u);
}

TEST(PadRightTest, DegenerateArgumentsLeaveValueAlone) {
  EXPECT_EQ(PadRight("", "ab", 10), "ab");  // an empty pad could never reach the width
  EXPECT_EQ(PadRight(" ", "ab", -4), "ab");
}

TEST(PadSpacesSinceTest, PadsOnlyThePartAfterStart) {
  struct Case {
    std::string before;
    std::string part;
    std::size_t width;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"prefix | ", "ab", 5, "prefix | ab   "},
      {"", "", 2, "  "},
      {"ёёё", "ж", 3, "ёёёж  "},
      {"x", "abcdef", 3, "xabcdef"},
      {"x", "abc", 3, "xabc"},
  };
  for (const Case& c : cases) {
    std::string out = c.before + c.part;
    PadSpacesSince(out, c.before.size(), c.width);
    EXPECT_EQ(out, c.expected);
  }
}

// Every length up to a few words, with one byte above 0x7F at every position: a scan that
// skips a tail or a word misses it.
TEST(IsAscii, FindsAHighByteAnywhere) {
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string text(length, 'a');
    EXPECT_TRUE(IsAscii(text)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string high = text;
      high[at] = static_cast<char>(0x80);
      EXPECT_FALSE(IsAscii(high)) << length << " " << at;
    }
  }
}

// Malformed bytes each become one U+FFFD, so a line's length and its conversion agree.
TEST(Utf16Test, ConvertsAndCountsTheSameUnits) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"abc", u"abc"},
      {"ёж", u"ёж"},
      {"a\xF0\x9F\x93\x9Ez", u"a\U0001F4DEz"},            // past U+FFFF: a surrogate pair
      {"\xEF\xBF\xBD", u"\uFFFD"},                        // U+FFFD itself
      {"\x80z", u"\uFFFDz"},                              // a stray continuation byte
      {"z\xD0", u"z\uFFFD"},                              // cut short at the end
      {"\xE2\x82z", u"\uFFFD\uFFFDz"},                    // cut short before a letter
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    std::u16string out = u"<";
    AppendUtf16(c.utf8, out);
    EXPECT_EQ(out, u"<" + c.utf16) << c.utf8;
    EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size()) << c.utf8;
  }
}

// Well-formed texts go back to the bytes they came from; a lone surrogate becomes U+FFFD.
TEST(AppendUtf8Test, IsTheInverseOfAppendUtf16) {
  for (const std::string utf8 : {"", "abc", "ёж | 12", "a\xF0\x9F\x93\x9Ez", "\xEF\xBF\xBD"}) {
    std::u16string utf16;
    AppendUtf16(utf8, utf16);
    std::string back = "<";
    AppendUtf8(utf16, back);
    EXPECT_EQ(back, "<" + utf8) << utf8;
  }
  const struct {
    std::u16string utf16;
    std::string utf8;
  } lone[] = {{u"a\xD800", "a\xEF\xBF\xBD"},
              {u"\xDC00"
               u"b",
               "\xEF\xBF\xBD"
               "b"}};
  for (const auto& c : lone) {
    std::string out;
    AppendUtf8(c.utf16, out);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
}  // namespace tirview
