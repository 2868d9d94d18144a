#include "tirview/platform/regional_settings.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include "tirview/core/datetime_format.h"
#include "tirview/core/datetime_pattern.h"
#include "tirview/core/record.h"

namespace tirview::platform {
namespace {

// 2026-12-18 12:00:00 UTC; records show it three hours later, at 15:00:00.
constexpr std::int32_t kStamp = 1797595200;

struct DateSeparatorCase {
  const char16_t* pattern;
  const char16_t* separator;
};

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
  EXPECT_EQ(DateTimeToText(RecordTimeToDateTime(kStamp + 9 * 3600), s), "19.12.2026");
}

TEST(SettingsFromLocale, TakesMarkersNamesAndGrouping) {
  const FormatSettings en = SettingsFromLocale(QLocale(QStringLiteral("en_US")));
  EXPECT_EQ(en.TimeAMString, "AM");
  EXPECT_EQ(en.TimePMString, "PM");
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
  EXPECT_EQ(ru.LongMonthNames[0], "января");
  EXPECT_EQ(ru.ThousandSeparator, "\u00A0");

  const FormatSettings zh = SettingsFromLocale(QLocale(QStringLiteral("zh_SG")));
  EXPECT_EQ(zh.TimeAMString, "上午");
  EXPECT_EQ(zh.TimePMString, "下午");
}

TEST(SettingsFromLocale, NamesFollowThePatternLanguage) {
  FormatSettings s = SettingsFromLocale(QLocale(QStringLiteral("de_DE")));
  EXPECT_EQ(FormatDateTime("dddd, d. mmmm yyyy", RecordTimeToDateTime(kStamp), s),
            "Freitag, 18. Dezember 2026");
}

}  // namespace
}  // namespace tirview::platform
