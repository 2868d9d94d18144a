/*
 * Checks how a count of days held in a double becomes calendar parts, how letter patterns render
 * those parts, and how a formatter joins date and time into one text. Expected results come from
 * hand-written tables, from std::chrono, or from PatternText, which renders both patterns
 * directly, so that what a formatter remembers between calls is compared with a path that
 * remembers nothing. The tables name their settings by a short key that SettingsNamed turns into a
 * FormatSettings, and build most values with At. Texts are UTF-8, so widths and offsets are
 * counted in bytes.
 */
#include "tirview/core/record/datetime_format.h"
#include "tirview/core/record/datetime_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"

namespace tirview {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Day number in the date-time scale, computed with the standard calendar.
std::int64_t DayNumber(int y, unsigned m, unsigned d) {
  // sys_days counts from 1970-01-01; the added constant moves the zero to 1899-12-30, the day the
  // first table pairs with 0.0. For 2024-03-05 the sum is 19787 + 25569 = 45356.
  const std::chrono::sys_days date{year{y} / month{m} / day{d}};
  return date.time_since_epoch().count() + kUnixEpochDay;
}

// Adds everything up in whole milliseconds and divides once, so the double is rounded a single
// time and SplitDateTime can get the exact millisecond back. Meant for days from 1899-12-30 on:
// before that the fraction is counted away from zero, so 06:00 on 1899-12-29 is -1.25, while this
// sum would give -0.75.
DateTime At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  const std::int64_t total =
      DayNumber(y, mo, d) * 86400000 + h * 3600000 + mi * 60000 + s * 1000 + ms;
  return static_cast<double>(total) / 86400000.0;
}

// The tests rely on these member defaults: date "m/d/yy", time "h:mm:ss AMPM" and the markers "am"
// and "pm", as in "3/5/24 2:07:09 pm".
FormatSettings Defaults() { return {}; }

// Day names start at Sunday because day_of_week 1 is Sunday. The time pattern holds no AMPM, so
// hours run from 00 to 23. Short and long month names differ in case as well as length, which
// shows in a test if the wrong array is read.
FormatSettings RussianLike() {
  return {.ShortDateFormat = "dd.MM.yyyy",
          .DateSeparator = ".",
          .TimeSeparator = ":",
          .LongTimeFormat = "hh:mm:ss",
          .ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"},
          .LongDayNames = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница",
                           "суббота"},
          .ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт",
                              "ноя", "дек"},
          .LongMonthNames = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август",
                             "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"}};
}

// Made in one initialiser: assigning the short texts one by one trips a false -Wrestrict
// of GCC 12 at -O3.
FormatSettings MarkerInFront() {
  // The dashes in the date pattern are plain text, since only '/' stands for DateSeparator. The
  // ':' of the time pattern does become TimeSeparator, so 14:07:09 comes out as "PM 02.07.09".
  return {.ShortDateFormat = "yyyy-mm-dd",
          .DateSeparator = "-",
          .TimeSeparator = ".",
          .TimeAMString = "AM",
          .TimePMString = "PM",
          .LongTimeFormat = BuildLongTimePattern(true, true, true)};
}

struct SplitCase {
  // The parts in `expected` stand in the order year, month, day, day of week, hour, minute,
  // second, millisecond.
  DateTime value;
  CivilDateTime expected;
};

TEST(SplitDateTimeTest, SplitsIntoCalendarPartsAfterRoundingToMilliseconds) {
  // Day of week counts from 1 for Sunday, so Thursday 1970-01-01 has 5. Rounding goes to the
  // nearest millisecond before the split: 0.4 ms becomes 0, 1.6 ms becomes 2, and a fraction just
  // below one day carries into the date and the weekday too.
  const std::vector<SplitCase> cases = {
      {0.0, {1899, 12, 30, 7, 0, 0, 0, 0}},
      {25569.0, {1970, 1, 1, 5, 0, 0, 0, 0}},
      {25569.125, {1970, 1, 1, 5, 3, 0, 0, 0}},
      {2.75, {1900, 1, 1, 2, 18, 0, 0, 0}},
      {36526.5, {2000, 1, 1, 7, 12, 0, 0, 0}},
      {36585.0, {2000, 2, 29, 3, 0, 0, 0, 0}},
      {At(2024, 3, 5, 14, 7, 9, 45), {2024, 3, 5, 3, 14, 7, 9, 45}},
      {At(2038, 1, 19, 6, 14, 7), {2038, 1, 19, 3, 6, 14, 7, 0}},
      {At(1901, 12, 13, 23, 45, 52), {1901, 12, 13, 6, 23, 45, 52, 0}},
      {25569.0 + 0.9999999999, {1970, 1, 2, 6, 0, 0, 0, 0}},  // rounds up into the next day
      {25569.0 + 0.4 / 86400000, {1970, 1, 1, 5, 0, 0, 0, 0}},
      {25569.0 + 1.6 / 86400000, {1970, 1, 1, 5, 0, 0, 0, 2}},
      {-1.25, {1899, 12, 29, 6, 6, 0, 0, 0}},  // days count back, the fraction is still the time
      {-0.25, {1899, 12, 30, 7, 6, 0, 0, 0}},
  };
  for (const SplitCase& c : cases) {
    const CivilDateTime got = SplitDateTime(c.value);
    const CivilDateTime& want = c.expected;
    EXPECT_EQ(got.year, want.year) << c.value;
    EXPECT_EQ(got.month, want.month) << c.value;
    EXPECT_EQ(got.day, want.day) << c.value;
    EXPECT_EQ(got.day_of_week, want.day_of_week) << c.value;
    EXPECT_EQ(got.hour, want.hour) << c.value;
    EXPECT_EQ(got.minute, want.minute) << c.value;
    EXPECT_EQ(got.second, want.second) << c.value;
    EXPECT_EQ(got.millisecond, want.millisecond) << c.value;
  }
}

TEST(SplitDateTimeTest, SurvivesValuesNoRecordProduces) {
  // A value such as 1e300 lies far outside any integer type, and converting it unchecked would be
  // undefined behaviour. Month and weekday are the parts that pick a name from an array, so at
  // least these two must stay in range whatever comes in.
  for (const double value : {-1e300, 1e300, -0.0, 1e-300, -2958466.0}) {
    const CivilDateTime parts = SplitDateTime(value);
    EXPECT_GE(parts.month, 1);
    EXPECT_LE(parts.month, 12);
    EXPECT_GE(parts.day_of_week, 1);
    EXPECT_LE(parts.day_of_week, 7);
  }
}

// Every stamp must show exactly its own second, never one below through the binary fraction.
void ExpectShowsStoredSecond(std::int64_t stamp) {
  const auto s = static_cast<std::int32_t>(stamp);
  // Record times are shown three hours (10800 s) later, wrapping round in 32 bits. The sum is done
  // unsigned because signed overflow is undefined: 2147472848 + 10800 is 2^31, which turns into
  // INT32_MIN and shows as 1901-12-13 20:45:52.
  const auto shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) + 10800u);
  const std::int64_t since_1970 = shifted;
  // Division in C++ rounds toward zero, but days before 1970 must round down, or the seconds left
  // over would be negative. For -1 this gives -((1 + 86399) / 86400) = -1 day and 86399 seconds;
  // for -86400 it gives -1 day and 0 seconds.
  const std::int64_t days = since_1970 >= 0 ? since_1970 / 86400 : -((-since_1970 + 86399) / 86400);
  const std::int64_t secs = since_1970 - days * 86400;
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
  const std::chrono::weekday wd{std::chrono::sys_days{std::chrono::days{days}}};

  // RecordTimeToDateTime has to apply the same shift and wrap as above. A failed ASSERT leaves
  // only this helper, so the loops that call it go on to the next stamp.
  const CivilDateTime got = SplitDateTime(RecordTimeToDateTime(s));
  ASSERT_EQ(got.year, int(ymd.year())) << stamp;
  ASSERT_EQ(got.month, static_cast<int>(unsigned(ymd.month()))) << stamp;
  ASSERT_EQ(got.day, static_cast<int>(unsigned(ymd.day()))) << stamp;
  // c_encoding gives 0 for Sunday, the parts count from 1.
  ASSERT_EQ(got.day_of_week, static_cast<int>(wd.c_encoding()) + 1) << stamp;
  ASSERT_EQ(got.hour * 3600 + got.minute * 60 + got.second, secs) << stamp;
  ASSERT_EQ(got.millisecond, 0) << stamp;
}

// The counter is 64 bits wide because a 32-bit one could never exceed INT32_MAX and would overflow
// instead. The stride makes about 542,000 stamps, enough to meet each second of the day some six
// times in different years.
TEST(SplitDateTimeTest, EveryStampShowsExactlyItsStoredSecond) {
  // A stride prime to 86400 walks through every time of day across the whole range.
  for (std::int64_t stamp = INT32_MIN; stamp <= INT32_MAX; stamp += 7919) {
    ExpectShowsStoredSecond(stamp);
  }
  // Every second of a few whole days: around the wrap, at 1970 and in recent years.
  for (const std::int64_t from : {std::int64_t{INT32_MIN}, std::int64_t{2147472848} - 86400,
                                  std::int64_t{-10800}, std::int64_t{1709596800}}) {
    // The second start covers the day that ends with 2147472847, the last stamp before the shifted
    // value wraps. The start at -10800 shows as midnight of 1970-01-01, and the last one is
    // 2024-03-05 00:00 UTC, shown as 03:00.
    for (std::int64_t stamp = from; stamp < from + 86400 && stamp <= INT32_MAX; ++stamp) {
      ExpectShowsStoredSecond(stamp);
    }
  }
  // The stride ends 2617 short of the largest stamp, so that one is checked by itself. It shows as
  // 1901-12-13 23:45:51, one second before what INT32_MIN shows.
  ExpectShowsStoredSecond(INT32_MAX);
}

struct PatternCase {
  // A key for SettingsNamed, also printed when a row fails.
  const char* settings_name;
  std::string pattern;
  DateTime value;
  std::string expected;
};

FormatSettings SettingsNamed(const std::string& name) {
  if (name == "ru") return RussianLike();
  if (name == "front") return MarkerInFront();
  // Any other name gives the defaults, "def" among them, so a misspelt key is not reported.
  return Defaults();
}

TEST(DateTimePatternTest, RendersEachPatternLetter) {
  const DateTime t = At(2024, 3, 5, 14, 7, 9, 45);    // a Tuesday afternoon
  const DateTime early = At(2009, 1, 4, 0, 5, 3, 7);  // a Sunday just after midnight
  // The length of a run of one letter picks the form, and a run longer than the longest form
  // counts as that form: seven d give the full day name. One or two y give two digits, three or
  // more give four; z is padded to three digits only from three letters on.
  const std::vector<PatternCase> cases = {
      {"def", "m/d/yy", t, "3/5/24"},
      {"def", "mm/dd/yyyy", t, "03/05/2024"},
      {"def", "d dd", early, "4 04"},
      {"def", "ddd|dddd|ddddddd", t, "Tue|Tuesday|Tuesday"},
      {"def", "ddd dddd", early, "Sun Sunday"},
      {"def", "m|mm|mmm|mmmm|mmmmmm", t, "3|03|Mar|March|March"},
      {"def", "y|yy|yyy|yyyy|yyyyy", early, "09|09|2009|2009|2009"},
      {"def", "DD.MM.YYYY", t, "05.03.2024"},  // letters match in either case
      {"def", "dD.Mm.yYyY", t, "05.03.2024"},
      {"def", "h|hh|n|nn|s|ss", early, "0|00|5|05|3|03"},
      {"def", "h:n:s", t, "14:7:9"},
      {"def", "z|zz|zzz|zzzz", t, "45|45|045|045"},
      {"def", "z zzz", early, "7 007"},
      {"ru", "dd.MM.yyyy", t, "05.03.2024"},
      {"ru", "d/m/yy", t, "5.3.24"},  // '/' is the date separator
      {"ru", "ddd dddd mmm mmmm", t, "Вт вторник мар Март"},
      {"ru", "yyyy г.", t, "2024 г."},  // other characters are copied unchanged
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.pattern, c.value, SettingsNamed(c.settings_name)), c.expected)
        << c.settings_name << " '" << c.pattern << "'";
  }
}

TEST(DateTimePatternTest, MAfterHMeansMinutesUntilAnotherLetterComes) {
  // Hour 14, minute 7 and month 3 all differ, so an m taken for the wrong part shows at once as 03
  // in place of 07, or the reverse.
  const DateTime t = At(2024, 3, 5, 14, 7, 9);
  const std::vector<PatternCase> cases = {
      {"def", "hh:mm", t, "14:07"},
      {"def", "h:m", t, "14:7"},
      {"def", "hhmm", t, "1407"},
      {"def", "hh mm", t, "14 07"},
      {"def", "hh'x'mm", t, "14x07"},      // quoted letters do not count
      {"def", "hh:mm:mm", t, "14:07:03"},  // the first run of m ends the state
      {"def", "hhxmm", t, "14x03"},        // any other letter ends it
      {"def", "hh d mm", t, "14 5 03"},
      {"def", "mm hh", t, "03 14"},  // m before h is the month
      {"def", "hh:nn mm", t, "14:07 03"},
      {"def", "h:mmm", t, "14:07"},  // a long run after h is still minutes
      {"def", "yyyy-mm-dd hh:mm", t, "2024-03-05 14:07"},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.pattern, c.value, SettingsNamed(c.settings_name)), c.expected)
        << "'" << c.pattern << "'";
  }
}

// The marker changes hours on both sides of it: "h:mm:ss AMPM" writes the hour before the marker
// is reached, so the whole pattern must be known before an hour can be rendered. Hours 0 and 12
// both show as 12, with am and pm. In "hh AM" the A is a plain letter that ends the state opened
// by h, which makes the M a month, here 3.
TEST(DateTimePatternTest, MarkerSelectsTwelveHourClock) {
  const std::vector<PatternCase> cases = {
      {"def", "h:mm:ss AMPM", At(2024, 3, 5, 14, 7, 9), "2:07:09 pm"},
      {"def", "h:mm:ss AMPM", At(2024, 3, 5, 0, 0, 1), "12:00:01 am"},
      {"def", "h:mm:ss AMPM", At(2024, 3, 5, 11, 59, 59), "11:59:59 am"},
      {"def", "h:mm:ss AMPM", At(2024, 3, 5, 12, 0, 0), "12:00:00 pm"},
      {"def", "h:mm:ss AMPM", At(2024, 3, 5, 23, 0, 0), "11:00:00 pm"},
      {"def", "hh ampm", At(2024, 3, 5, 9), "09 am"},
      {"def", "AmPm hh", At(2024, 3, 5, 21), "pm 09"},  // the marker may come first
      {"front", "AMPM hh:mm:ss", At(2024, 3, 5, 14, 7, 9), "PM 02.07.09"},
      {"front", "AMPM hh:mm:ss", At(2024, 3, 5, 0, 30), "AM 12.30.00"},
      {"def", "hh 'AMPM'", At(2024, 3, 5, 14), "14 AMPM"},  // a quoted marker is text
      {"def", "hh AM", At(2024, 3, 5, 14), "14 A3"},        // not a marker: A, then a month
      {"ru", "hh:mm:ss", At(2024, 3, 5, 0, 5), "00:05:00"},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.pattern, c.value, SettingsNamed(c.settings_name)), c.expected)
        << c.settings_name << " '" << c.pattern << "'";
  }
}

TEST(DateTimePatternTest, QuotesAndSeparators) {
  const DateTime t = At(2024, 3, 5, 14, 7, 9);
  // An empty separator makes '/' and ':' vanish, so "d/m h:n" becomes "53 147".
  FormatSettings no_separators;
  no_separators.DateSeparator = "";
  no_separators.TimeSeparator = "";
  struct Case {
    // Held by reference, so the settings named in the table must be declared before it and live as
    // long.
    const FormatSettings& settings;
    std::string pattern;
    std::string expected;
  };
  const FormatSettings defaults;
  // A quote closes at the next quote of the same kind, and doubling it is no escape: 'it''s' is
  // two quoted pieces side by side, "it" and "s".
  const std::vector<Case> cases = {
      {defaults, "'d' dd", "d 05"},
      {defaults, "\"mm\"", "mm"},
      {defaults, "\"a'b\"", "a'b"},  // the other quote is plain text inside
      {defaults, "'it''s'", "its"},
      {defaults, "dd 'open", "05 open"},  // an unterminated quote takes the rest
      {defaults, "''", ""},
      {defaults, "'/:'", "/:"},  // quoted separators are not replaced
      {defaults, "d/m h:n", "5/3 14:7"},
      {no_separators, "d/m h:n", "53 147"},
      {defaults, "d-m.y, c t #", "5-3.24, c t #"},
      {defaults, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.pattern, t, c.settings), c.expected) << "'" << c.pattern << "'";
  }
}

// A pattern keeps its own copy of the separators, so changing the settings after it was made must
// not alter what it renders. The marker alone counts as using the time of day, because am or pm
// depends on the hour.
TEST(DateTimePatternTest, SettingsAreCopiedWhenParsed) {
  FormatSettings settings{.DateSeparator = "."};
  const DateTimePattern pattern("d/m", settings);
  settings.DateSeparator = std::string("-");
  std::string out;
  pattern.Render(SplitDateTime(At(2024, 3, 5)), out);
  EXPECT_EQ(out, "5.3");
  EXPECT_FALSE(pattern.UsesTimeOfDay());
  EXPECT_TRUE(DateTimePattern("d h", settings).UsesTimeOfDay());
  EXPECT_TRUE(DateTimePattern("AMPM", settings).UsesTimeOfDay());
}

TEST(DateTimePatternTest, PartsOutsideTheirRangeStillRender) {
  const DateTimePattern pattern("d/mm h:nn:ss.zzz mmm ddd AMPM", FormatSettings{});
  CivilDateTime odd;
  odd.day = 0;
  odd.month = 13;
  odd.hour = 25;
  odd.minute = -1;
  odd.second = 100;
  odd.millisecond = 1000;
  odd.day_of_week = 9;
  std::string out;
  pattern.Render(odd, out);
  // Numbers are written as they stand, even with more digits than the pattern asks for, while
  // names fall back to the last one: month 13 gives Dec and weekday 9 gives Sat. On the
  // twelve-hour clock hour 25 shows as 1.
  EXPECT_EQ(out, "0/13 1:-1:100.1000 Dec Sat pm");
}

// Every rendering stays within Bound(), whatever the pattern, the settings and the value.
TEST(DateTimePatternTest, WriteStaysWithinBoundAndMatchesRender) {
  // Letters are drawn byte by byte, so a pattern may hold half of the two-byte "ж" or a quote that
  // is never closed.
  const std::string alphabet = "dmyhnszDMYHNSZ AMPMampm/:'\". x-ж";
  // A fixed seed repeats the same patterns from run to run, so a failure can be reproduced with
  // the same standard library.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<std::int32_t> stamp(INT32_MIN, INT32_MAX);
  FormatSettings long_names = RussianLike();
  // The markers take 19 bytes and 1 byte, so a bound that measured only one of them would be wrong
  // for half of the day.
  long_names.TimeAMString = "до полудня";
  long_names.TimePMString = "p";
  long_names.DateSeparator = "";
  for (const FormatSettings& settings : {Defaults(), RussianLike(), long_names}) {
    for (int n = 0; n < 400; ++n) {
      std::string text;
      for (int i = length(rng); i > 0; --i) text += alphabet[letter(rng)];
      const DateTimePattern pattern(text, settings);
      const CivilDateTime parts = SplitDateTime(RecordTimeToDateTime(stamp(rng)));
      std::vector<char> buffer(pattern.Bound());  // exactly the room promised
      // Write neither checks the room nor ends the text with a zero; it returns the end of what it
      // wrote, from which the length is taken.
      const char* end = pattern.Write(parts, buffer.data());
      ASSERT_LE(end - buffer.data(), static_cast<std::ptrdiff_t>(pattern.Bound())) << text;
      std::string rendered;
      pattern.Render(parts, rendered);
      ASSERT_EQ(std::string(static_cast<const char*>(buffer.data()), end), rendered) << text;
      // Bound() has to hold for whatever parts come in, while WidestText may count on the given
      // years, here those that record stamps can show.
      ASSERT_LE(rendered.size(), pattern.WidestText(1901, 2038)) << text;
    }
  }
}

struct WidestCase {
  // A text of the widest shape, whose length in bytes is `widest`; for the first row that is 8 + 1
  // + 11 = 20.
  const char* what;
  FormatSettings settings;
  std::size_t widest;  // over the years 1901 to 2038, which record stamps span
};

TEST(DateTimeTextFormatterTest, WidestTextCountsTheYearsOfTheRangeOnly) {
  FormatSettings wordy;
  wordy.ShortDateFormat = "dddd d mmmm yyyy";
  FormatSettings far_years = RussianLike();
  far_years.LongTimeFormat = "hh:mm:ss.zzz";
  const std::vector<WidestCase> cases = {
      {"12/31/01 11:59:59 pm", Defaults(), 20},
      {"31.12.1901 23:59:59", RussianLike(), 19},
      {"1901-12-31 PM 11.59.59", MarkerInFront(), 22},
      {"Wednesday 30 September 1970 11:59:59 pm", wordy, 39},
      {"31.12.1901 23:59:59.999", far_years, 23},
  };
  // The lower end is what stamp 2147472848 shows after its wrap.
  const DateTime first = At(1901, 12, 13, 20, 45, 52);
  const DateTime last = At(2038, 1, 19, 6, 14, 7);
  for (const WidestCase& c : cases) {
    EXPECT_EQ(DateTimeTextFormatter(c.settings).WidestText(first, last), c.widest) << c.what;
  }
  // Years of five digits need one more.
  EXPECT_EQ(DateTimeTextFormatter(RussianLike()).WidestText(first, At(10000, 1, 1)), 20u);
}

struct TextCase {
  const char* settings_name;
  DateTime value;
  std::string expected;
};

TEST(DateTimeToTextTest, DateThenTimeUnlessMidnight) {
  // At midnight both the time and the space before it are left out. Stamp 75600 is 21:00 UTC,
  // three hours more make 86400, and so it shows as "1/2/70" alone.
  const std::vector<TextCase> cases = {
      {"def", At(2024, 3, 5, 14, 7, 9), "3/5/24 2:07:09 pm"},
      {"def", At(2024, 3, 5), "3/5/24"},
      {"def", At(2024, 3, 5, 0, 0, 1), "3/5/24 12:00:01 am"},
      {"def", RecordTimeToDateTime(0), "1/1/70 3:00:00 am"},
      {"def", RecordTimeToDateTime(75600), "1/2/70"},
      {"ru", At(2024, 3, 5, 14, 7, 9), "05.03.2024 14:07:09"},
      {"ru", At(2024, 12, 31, 0, 1), "31.12.2024 00:01:00"},
      {"ru", At(2024, 12, 31), "31.12.2024"},
      {"ru", RecordTimeToDateTime(INT32_MIN), "13.12.1901 23:45:52"},
      {"ru", RecordTimeToDateTime(2147472848), "13.12.1901 20:45:52"},
      {"ru", RecordTimeToDateTime(2147472847), "19.01.2038 03:14:07"},
      {"front", At(2024, 3, 5, 14, 7, 9), "2024-03-05 PM 02.07.09"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DateTimeToText(c.value, SettingsNamed(c.settings_name)), c.expected);
  }
}

TEST(DateTimeTextFormatterTest, RepeatedUseMatchesOneOffText) {
  // Days alternate and repeat so that a stale remembered date would show.
  const DateTime far = At(2024, 3, 5) + 256 * 7;  // days far apart but remembered alike
  const std::vector<DateTime> values = {
      At(2024, 3, 5, 1),
      At(2024, 3, 5, 2),
      At(2024, 3, 6, 3),
      At(2024, 3, 5, 4),
      At(2023, 3, 5, 5),
      At(2024, 4, 5),
      At(2024, 4, 5, 6),
      RecordTimeToDateTime(0),
      far + 0.5,
      At(2024, 3, 5, 7),
      far,
      At(2024, 3, 5),
      -1.25,
      -0.25,
      0.0,
  };
  FormatSettings with_time_in_date;
  // The formatter may not reuse such a date text for the whole day, as it changes from hour to
  // hour.
  with_time_in_date.ShortDateFormat = "dd hh";  // a date pattern that shows the hour
  for (const FormatSettings& settings : {Defaults(), RussianLike(), with_time_in_date}) {
    const DateTimeTextFormatter formatter(settings);
    for (const DateTime value : values) {
      // The leading x proves that Append adds to the text and leaves what was there.
      std::string out = "x";
      formatter.Append(value, out);
      EXPECT_EQ(out.substr(1), DateTimeToText(value, settings)) << settings.ShortDateFormat;
      EXPECT_EQ(out[0], 'x');
    }
  }
  // Spelled out in full, because the loop above only shows that two ways of making the text agree.
  const DateTimeTextFormatter formatter(with_time_in_date);
  std::string a, b;
  formatter.Append(At(2024, 3, 5, 1), a);
  formatter.Append(At(2024, 3, 5, 2), b);
  EXPECT_EQ(a, "05 01 1:00:00 am");
  EXPECT_EQ(b, "05 02 2:00:00 am");
}

struct OffsetCase {
  std::string pattern;
  int hour;
  // Counted in bytes from the start of the text, and dependent on the hour: "9:05:" puts the
  // seconds at 5, "10:05:" at 6.
  std::size_t offset;  // npos: the seconds do not show once as two digits
};

TEST(DateTimePatternTest, TellsWhereTheTwoDigitSecondsStand) {
  constexpr std::size_t kNone = std::string::npos;
  FormatSettings settings;
  settings.TimeAMString = "上午";
  const std::vector<OffsetCase> cases = {
      {"hh:mm:ss", 9, 6},      {"h:mm:ss", 9, 5},       {"h:mm:ss", 10, 6},
      {"AMPM h:mm:ss", 9, 12},  // the marker takes six bytes
      {"ss.zzz", 9, 0},        {"'s' ss", 9, 2},        {"h:mm:s", 9, kNone},
      {"ss:ss", 9, kNone},     {"h:mm 'ss'", 9, kNone}, {"h:mm", 9, kNone},
  };
  for (const OffsetCase& c : cases) {
    CivilDateTime parts;
    parts.hour = c.hour;
    parts.minute = 5;
    EXPECT_EQ(DateTimePattern(c.pattern, settings).SecondsOffset(parts), c.offset) << c.pattern;
  }
  // Letters inside quotes do not count as a date, nor does the m or n of minutes.
  EXPECT_FALSE(DateTimePattern("AMPM hh:nn:ss.zzz 'dmy'", settings).UsesDate());
  for (const char* dated : {"hh d", "ddd", "m", "hh:mm yy"})
    EXPECT_TRUE(DateTimePattern(dated, settings).UsesDate()) << dated;
}

// The column text as the two patterns make it, with no formatter and none of its caches.
class PatternText {
 public:
  explicit PatternText(const FormatSettings& settings)
      : date_(settings.ShortDateFormat, settings), time_(settings.LongTimeFormat, settings) {}

  std::string operator()(DateTime value) const {
    const CivilDateTime parts = SplitDateTime(value);
    std::string text;
    date_.Render(parts, text);
    // Milliseconds are not looked at, so 00:00:00.999 still counts as midnight and gives the date
    // alone.
    if (parts.hour == 0 && parts.minute == 0 && parts.second == 0) return text;
    text += ' ';
    time_.Render(parts, text);
    return text;
  }

 private:
  DateTimePattern date_;
  DateTimePattern time_;
};

FormatSettings WithTime(std::string pattern, std::string am = "am", std::string pm = "pm") {
  FormatSettings s = RussianLike();
  s.LongTimeFormat = std::move(pattern);
  s.TimeAMString = std::move(am);
  s.TimePMString = std::move(pm);
  return s;
}

// A formatter remembers the text of each minute of the day and writes the seconds into it;
// every second of two days, in any order, must come out as the patterns make it.
TEST(DateTimeTextFormatterTest, RememberedMinutesGiveThePatternsText) {
  // The last three patterns have no single place for two-digit seconds, so the text of a minute
  // cannot be reused by writing two digits into it. With the empty pattern the text ends in the
  // space after the date.
  const std::vector<FormatSettings> cases = {
      Defaults(),
      MarkerInFront(),
      WithTime("AMPMh:mm:ss", "上午", "下午"),
      WithTime("hh:mm:ss AMPM", "до полудня", "p"),  // one marker too long to remember
      WithTime("hh:mm:ss.zzz"),
      WithTime("h'h 'nn'm 'ss's'"),
      WithTime("hh:mm:ss dd"),  // shows the day, so a minute differs from day to day
      WithTime("h:m:s"),
      WithTime("ss:ss"),
      WithTime(""),
  };
  const DateTime first_day = At(2024, 3, 5);
  for (const FormatSettings& settings : cases) {
    SCOPED_TRACE(settings.LongTimeFormat);
    const DateTimeTextFormatter formatter(settings);
    const PatternText expected(settings);
    // 13 seconds apart: every second of the minute and every minute of the day come by.
    for (std::int64_t second = 0; second < 2 * 86400; second += 13) {
      const DateTime value = first_day + static_cast<double>(second) / 86400;
      std::string out;
      formatter.Append(value, out);
      ASSERT_EQ(out, expected(value)) << second;
    }
    // Milliseconds between whole seconds take the patterns' own way.
    for (const DateTime value : {At(2024, 3, 5, 14, 7, 9, 450), At(2024, 3, 5, 0, 0, 0, 999),
                                 At(2024, 3, 5, 0, 0, 1, 1), At(2024, 3, 5, 14, 7, 9)}) {
      std::string out;
      formatter.Append(value, out);
      EXPECT_EQ(out, expected(value));
    }
  }
}

TEST(FormatSettingsTest, LongTimePatternIsBuiltFromThreeSwitches) {
  struct Case {
    bool leading_zero, twelve_hour, marker_in_front;
    std::string pattern;
  };
  // Without the twelve-hour clock there is no marker to place, so the third switch changes nothing
  // and those rows come in equal pairs.
  const std::vector<Case> cases = {
      {false, false, false, "h:mm:ss"},     {false, false, true, "h:mm:ss"},
      {true, false, false, "hh:mm:ss"},     {true, false, true, "hh:mm:ss"},
      {false, true, false, "h:mm:ss AMPM"}, {false, true, true, "AMPM h:mm:ss"},
      {true, true, false, "hh:mm:ss AMPM"}, {true, true, true, "AMPM hh:mm:ss"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildLongTimePattern(c.leading_zero, c.twelve_hour, c.marker_in_front), c.pattern);
  }
  // The default is written out separately in FormatSettings and must agree with what the builder
  // makes.
  EXPECT_EQ(FormatSettings{}.LongTimeFormat, BuildLongTimePattern(false, true, false));
}

// The limit is counted in characters, not bytes; anything longer is replaced as a whole by the
// second argument, not cut to its first character.
TEST(FormatSettingsTest, OneCharacterItemFallsBackWhenLonger) {
  EXPECT_EQ(OneCharacterItem(".", "/"), ".");
  EXPECT_EQ(OneCharacterItem("", "/"), "");    // empty writes nothing
  EXPECT_EQ(OneCharacterItem("ё", "/"), "ё");  // one character of two bytes
  EXPECT_EQ(OneCharacterItem("..", "/"), "/");
  EXPECT_EQ(OneCharacterItem("ab", ":"), ":");
}

}  // namespace
}  // namespace tirview
