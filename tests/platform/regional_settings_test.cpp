#include "tirview/platform/regional_settings.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <map>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tirview/core/record/datetime_format.h"
#include "tirview/core/record/datetime_pattern.h"
#include "tirview/core/record/record.h"

namespace tirview::platform {
namespace {

// 2026-12-18 12:00:00 UTC; records show it three hours later, at 15:00:00.
constexpr std::int32_t kStamp = 1797595200;

struct DateSeparatorCase {
  const char16_t* pattern;
  const char16_t* separator;
};

// Letters of either case are skipped, whether or not they mean anything in a date, and so is text
// in single or double quotes: "'x-'dd.MM" gives "." and not "-". An unclosed quote runs to the
// end, so "'open" has no separator and falls back to "/", as an empty pattern does. An invisible
// mark such as U+200F counts like any other character.
TEST(DateSeparatorOf, TakesTheFirstCharacterThatIsNeitherLetterNorQuoted) {
  const DateSeparatorCase cases[] = {
      {u"dd.MM.yyyy", u"."},
      {u"M/d/yy", u"/"},
      {u"yyyy-MM-dd", u"-"},
      {u"yy. M. d.", u"."},
      {u"d MMM yyyy", u" "},
      {u"ddMMyyyy", u"/"},
      {u"", u"/"},
      {u"'x-'dd.MM", u"."},
      {u"\"a/\"d-M", u"-"},
      {u"hhNNsszzzD_m", u"_"},
      {u"d\u200F/M", u"\u200F"},
      {u"'open", u"/"},
  };
  for (const auto& c : cases) {
    const QString pattern = QString::fromUtf16(c.pattern);
    EXPECT_EQ(DateSeparatorOf(pattern), QString::fromUtf16(c.separator)) << pattern.toStdString();
  }
}

struct TimeCase {
  const char16_t* pattern;
  const char16_t* separator;
  bool leading_zero, twelve_hour, marker_in_front;
};

// The separator is the first character after the hour, with a zone letter in between skipped.
// Unlike in DateSeparatorOf, quoted text counts here: "HH'h'mm" gives "h". Without an hour, or
// with nothing after it, the separator is ":". Quoted letters never act as marker or zone, so
// "HH:mm 'am'" stays on the 24-hour clock. The marker is in front only if it stands before the
// hour: "ap hh:mm" is, "h:mm:ss AP t" is not.
TEST(LongTimeTraitsOf, ReadsHourSeparatorAndMarker) {
  const TimeCase cases[] = {
      {u"HH:mm:ss t", u":", true, false, false},
      {u"h:mm:ss AP t", u":", false, true, false},
      {u"t APh:mm:ss", u":", false, true, true},
      {u"AP h\uC2DC m\uBD84 s\uCD08 t", u"\uC2DC", false, true, true},
      {u"H.mm.ss t", u".", false, false, false},
      {u"HHt:mm", u":", true, false, false},         // the zone right after the hour
      {u"tttt HH:mm:ss", u":", true, false, false},  // a long zone name in front
      {u"HH'h'mm", u"h", true, false, false},        // a quoted separator is text
      {u"HH:mm 'am'", u":", true, false, false},     // a quoted "a" is no marker
      {u"'at' h:mm a", u":", false, true, false},    // a quoted "t" is no zone
      {u"hh''mm ap", u"'", true, true, false},       // two quotes stand for one
      {u"ap hh:mm", u":", true, true, true},
      {u"mm:ss", u":", false, false, false},  // no hour at all
      {u"H", u":", false, false, false},      // nothing after the hour
      {u"", u":", false, false, false},
      {u"H\U0001F600mm", u"\U0001F600", false, false, false},  // one character, two units
  };
  for (const auto& c : cases) {
    const QString pattern = QString::fromUtf16(c.pattern);
    const LongTimeTraits t = LongTimeTraitsOf(pattern);
    SCOPED_TRACE(pattern.toStdString());
    EXPECT_EQ(t.separator, QString::fromUtf16(c.separator));
    EXPECT_EQ(t.leading_zero, c.leading_zero);
    EXPECT_EQ(t.twelve_hour, c.twelve_hour);
    EXPECT_EQ(t.marker_in_front, c.marker_in_front);
  }
}

struct LocaleCase {
  const char* locale;
  const char* short_date;
  const char* date_separator;
  const char* time_separator;
  const char* long_time;
  const char* text;  // the date-time text of kStamp
};

// The ":" in LongTimeFormat is a placeholder for TimeSeparator: Finnish has the pattern "h:mm:ss"
// but writes 15.00.00. The letters "mm" mean the month in a date but minutes after an hour, so
// ru_RU gives 12 in the date and 00 in the time.
TEST(SettingsFromLocale, GivesTheTextUsersOfEachLocaleExpect) {
  const LocaleCase cases[] = {
      {"ru_RU", "dd.MM.yyyy", ".", ":", "hh:mm:ss", "18.12.2026 15:00:00"},
      {"en_US", "M/d/yy", "/", ":", "h:mm:ss AMPM", "12/18/26 3:00:00 PM"},
      {"de_DE", "dd.MM.yy", ".", ":", "hh:mm:ss", "18.12.26 15:00:00"},
      {"fi_FI", "d.M.yyyy", ".", ".", "h:mm:ss", "18.12.2026 15.00.00"},
      {"zh_SG", "dd/MM/yy", "/", ":", "AMPM h:mm:ss", "18/12/26 下午 3:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const FormatSettings s = SettingsFromLocale(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(s.ShortDateFormat, c.short_date);
    EXPECT_EQ(s.DateSeparator, c.date_separator);
    EXPECT_EQ(s.TimeSeparator, c.time_separator);
    EXPECT_EQ(s.LongTimeFormat, c.long_time);
    EXPECT_EQ(DateTimeToText(RecordTimeToDateTime(kStamp), s), c.text);
  }
}

TEST(SettingsFromLocale, ShowsMidnightAsTheDateAlone) {
  const FormatSettings s = SettingsFromLocale(QLocale(QStringLiteral("ru_RU")));
  // Nine hours after kStamp is 21:00 UTC, which the three-hour shift turns into 00:00 on the 19th.
  EXPECT_EQ(DateTimeToText(RecordTimeToDateTime(kStamp + 9 * 3600), s), "19.12.2026");
}

TEST(SettingsFromLocale, TakesMarkersNamesAndGrouping) {
  const FormatSettings en = SettingsFromLocale(QLocale(QStringLiteral("en_US")));
  EXPECT_EQ(en.TimeAMString, "AM");
  EXPECT_EQ(en.TimePMString, "PM");
  // Day arrays start with Sunday at 0, whereas QLocale numbers days from Monday as 1 to Sunday as
  // 7. Month arrays start at 0 and QLocale's months at 1, so copying names without shifting the
  // index would give wrong ones.
  EXPECT_EQ(en.ShortDayNames[0], "Sun");
  EXPECT_EQ(en.ShortDayNames[1], "Mon");
  EXPECT_EQ(en.LongDayNames[0], "Sunday");
  EXPECT_EQ(en.LongDayNames[6], "Saturday");
  EXPECT_EQ(en.ShortMonthNames[0], "Jan");
  EXPECT_EQ(en.LongMonthNames[11], "December");
  EXPECT_EQ(en.ThousandSeparator, ",");

  const FormatSettings ru = SettingsFromLocale(QLocale(QStringLiteral("ru_RU")));
  EXPECT_EQ(ru.ShortDayNames[0], "вс");
  EXPECT_EQ(ru.LongDayNames[1], "понедельник");
  // This is the genitive form used beside a day number, not the standalone name of the month.
  EXPECT_EQ(ru.LongMonthNames[0], "января");
  EXPECT_EQ(ru.ThousandSeparator, "\u00A0");

  const FormatSettings zh = SettingsFromLocale(QLocale(QStringLiteral("zh_SG")));
  EXPECT_EQ(zh.TimeAMString, "上午");
  EXPECT_EQ(zh.TimePMString, "下午");
}

// The stamp falls on a Friday in December, so "dddd" takes LongDayNames[5] and "mmmm" takes
// LongMonthNames[11].
TEST(SettingsFromLocale, NamesFollowThePatternLanguage) {
  FormatSettings s = SettingsFromLocale(QLocale(QStringLiteral("de_DE")));
  EXPECT_EQ(FormatDateTime("dddd, d. mmmm yyyy", RecordTimeToDateTime(kStamp), s),
            "Freitag, 18. Dezember 2026");
}

// Locale items as a table: a missing entry cannot be read.
using Items = std::map<LocaleItem, QString>;

LocaleItemReader ReaderOf(const Items& items) {
  // The table is captured by value because the reader may outlive the map it was made from, as
  // with ReaderOf({}). An entry holding an empty string is still readable and differs from
  // nullopt, which calls for the fallback.
  return [items](LocaleItem item) -> std::optional<QString> {
    const auto found = items.find(item);
    if (found == items.end()) return std::nullopt;
    return found->second;
  };
}

const Items kRussianItems = {
    {LocaleItem::kShortDate, u"dd.MM.yyyy"_qs}, {LocaleItem::kDateSeparator, u"."_qs},
    {LocaleItem::kTimeSeparator, u":"_qs},      {LocaleItem::kMorning, u""_qs},
    {LocaleItem::kAfternoon, u""_qs},           {LocaleItem::kHourLeadingZero, u"0"_qs},
    {LocaleItem::kClock, u"1"_qs},              {LocaleItem::kMarkerInFront, u"0"_qs},
    {LocaleItem::kThousandSeparator, u"\u00A0"_qs},
};

const Items kAmericanItems = {
    {LocaleItem::kShortDate, u"M/d/yyyy"_qs}, {LocaleItem::kDateSeparator, u"/"_qs},
    {LocaleItem::kTimeSeparator, u":"_qs},    {LocaleItem::kMorning, u"AM"_qs},
    {LocaleItem::kAfternoon, u"PM"_qs},       {LocaleItem::kHourLeadingZero, u"0"_qs},
    {LocaleItem::kClock, u"0"_qs},            {LocaleItem::kMarkerInFront, u"0"_qs},
    {LocaleItem::kThousandSeparator, u","_qs},
};

// Taking the table by value lets a case change one entry while the shared constants stay as they
// are for the other tests.
Items With(Items items, LocaleItem item, const QString& value) {
  items[item] = value;
  return items;
}

Items Without(Items items, LocaleItem item) {
  items.erase(item);
  return items;
}

struct ItemsCase {
  const char* name;
  Items items;
  const char* long_time;
  const char* text;  // the date-time text of kStamp
};

// The clock item chooses 24 hours with "1"; a missing or non-numeric one gives the twelve-hour
// pattern. The Russian items then write "3:00:00 " with a space at the end, because AMPM is in the
// pattern but both markers are empty. With nothing readable, the fallback marker gives "pm"
// instead. The other two items choose "h" or "hh" and the side on which AMPM stands.
TEST(SettingsFromLocaleItems, BuildsTheLongTimePatternFromThreeItems) {
  const ItemsCase cases[] = {
      {"ru", kRussianItems, "h:mm:ss", "18.12.2026 15:00:00"},
      {"en", kAmericanItems, "h:mm:ss AMPM", "12/18/2026 3:00:00 PM"},
      {"leading zero", With(kRussianItems, LocaleItem::kHourLeadingZero, u"1"_qs), "hh:mm:ss",
       "18.12.2026 15:00:00"},
      {"marker in front", With(kAmericanItems, LocaleItem::kMarkerInFront, u"1"_qs),
       "AMPM h:mm:ss", "12/18/2026 PM 3:00:00"},
      {"no clock item", Without(kRussianItems, LocaleItem::kClock), "h:mm:ss AMPM",
       "18.12.2026 3:00:00 "},
      {"a clock that is no number", With(kRussianItems, LocaleItem::kClock, u"x"_qs),
       "h:mm:ss AMPM", "18.12.2026 3:00:00 "},
      {"nothing readable", {}, "h:mm:ss AMPM", "12/18/26 3:00:00 pm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FormatSettings s = SettingsFromLocaleItems(ReaderOf(c.items), QLocale::c());
    EXPECT_EQ(s.LongTimeFormat, c.long_time);
    EXPECT_EQ(DateTimeToText(RecordTimeToDateTime(kStamp), s), c.text);
  }
}

TEST(SettingsFromLocaleItems, TakesEachItemOrItsFallback) {
  const FormatSettings ru = SettingsFromLocaleItems(ReaderOf(kRussianItems), QLocale::c());
  EXPECT_EQ(ru.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(ru.DateSeparator, ".");
  EXPECT_EQ(ru.TimeSeparator, ":");
  // The item was read as empty, so it stays empty instead of becoming the fallback "am".
  EXPECT_EQ(ru.TimeAMString, "");
  EXPECT_EQ(ru.ThousandSeparator, "\u00A0");

  const FormatSettings none = SettingsFromLocaleItems(ReaderOf({}), QLocale::c());
  EXPECT_EQ(none.ShortDateFormat, "m/d/yy");
  EXPECT_EQ(none.DateSeparator, "/");
  EXPECT_EQ(none.TimeSeparator, ":");
  EXPECT_EQ(none.TimeAMString, "am");
  EXPECT_EQ(none.TimePMString, "pm");
  EXPECT_EQ(none.ThousandSeparator, ",");
}

// A separator of more than one character counts as unreadable; an empty one writes nothing.
TEST(SettingsFromLocaleItems, ASeparatorIsOneCharacterOrNone) {
  Items items = With(kRussianItems, LocaleItem::kDateSeparator, u"-/"_qs);
  items = With(items, LocaleItem::kTimeSeparator, u""_qs);
  const FormatSettings s = SettingsFromLocaleItems(ReaderOf(items), QLocale::c());
  // The two-character "-/" is rejected whole: the result is the fallback "/", neither its first
  // character nor the "." of the Russian table.
  EXPECT_EQ(s.DateSeparator, "/");
  EXPECT_EQ(s.TimeSeparator, "");
  // Both "/" in the pattern write the fallback separator, while ":" writes nothing, so hour 15 and
  // minute 00 join as "1500".
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", RecordTimeToDateTime(kStamp), s),
            "18/12/2026 1500");
}

TEST(SettingsFromLocaleItems, NamesComeFromTheLocaleGiven) {
  const FormatSettings s =
      SettingsFromLocaleItems(ReaderOf(kRussianItems), QLocale(QStringLiteral("ru_RU")));
  EXPECT_EQ(s.LongMonthNames[0], "января");
  EXPECT_EQ(s.ShortDayNames[0], "вс");
}

#ifndef _WIN32
// With no regional settings at all (the C locale, as under cron) nothing is read: every item
// takes its fallback, as where a locale's items cannot be read. A region's locale is read.
TEST(ReadRegionalSettings, WithoutAnyTakesEveryItemsFallback) {
  const QLocale before;
  const struct {
    QLocale locale;
    const char* text;
  } cases[] = {
      {QLocale::c(), "12/18/26 3:00:00 pm"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "12/18/26 3:00:00 PM"},
      {QLocale(QLocale::Russian, QLocale::Russia), "18.12.2026 15:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QLocale::setDefault(c.locale);
    EXPECT_EQ(DateTimeToText(RecordTimeToDateTime(kStamp), ReadRegionalSettings()), c.text);
  }
  QLocale::setDefault(before);
}
#endif

#ifdef _WIN32
// The user's settings are the system's own locale items, not a locale Qt keeps of its own.
TEST(ReadRegionalSettings, ReadsTheUsersLocaleItems) {
  wchar_t short_date[128] = {};
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, short_date, 128), 0);
  wchar_t thousands[128] = {};
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, thousands, 128), 0);
  const FormatSettings s = ReadRegionalSettings();
  EXPECT_EQ(s.ShortDateFormat, QString::fromWCharArray(short_date).toStdString());
  EXPECT_EQ(s.ThousandSeparator, QString::fromWCharArray(thousands).toStdString());
}
#endif

}  // namespace
}  // namespace tirview::platform
