#include "tirview/platform/regional_settings.h"

#include <QChar>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tirview::platform {
namespace {

// One character of a pattern (a surrogate pair stays whole) and whether it was quoted.
struct PatternChar {
  QString text;
  bool quoted = false;
};

bool IsHighSurrogateAt(QStringView s, qsizetype i) {
  return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
}

QString CharAt(QStringView s, qsizetype& i) {
  const qsizetype n = IsHighSurrogateAt(s, i) ? 2 : 1;
  QString out = s.mid(i, n).toString();
  i += n;
  return out;
}

// Splits a locale's time pattern the way the locale writes it: text between single quotes is
// literal and two single quotes stand for one quote character.
std::vector<PatternChar> SplitLocalePattern(QStringView pattern) {
  std::vector<PatternChar> out;
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size();) {
    if (pattern[i] == QLatin1Char('\'')) {
      if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
        out.push_back({QStringLiteral("'"), true});
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    out.push_back({CharAt(pattern, i), quoted});
  }
  return out;
}

bool IsUnquoted(const PatternChar& c, char16_t letter) {
  return !c.quoted && c.text.size() == 1 && c.text[0] == QChar(letter);
}

bool IsUnquotedOneOf(const PatternChar& c, char16_t a, char16_t b) {
  return IsUnquoted(c, a) || IsUnquoted(c, b);
}

// The time zone never reaches our time text, and the spaces that set it apart would only
// leave a stray separator behind.
std::vector<PatternChar> WithoutTimeZone(const std::vector<PatternChar>& chars) {
  std::vector<bool> drop(chars.size(), false);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!IsUnquoted(chars[i], u't')) continue;
    drop[i] = true;
    for (std::size_t j = i; j > 0 && IsUnquoted(chars[j - 1], u' '); --j) drop[j - 1] = true;
    for (std::size_t j = i + 1; j < chars.size() && IsUnquoted(chars[j], u' '); ++j) drop[j] = true;
  }
  std::vector<PatternChar> out;
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (!drop[i]) out.push_back(chars[i]);
  return out;
}

bool IsDatePatternLetter(QChar c) {
  switch (c.toLower().unicode()) {
    case u'd':
    case u'm':
    case u'y':
    case u'h':
    case u'n':
    case u's':
    case u'z':
      return true;
    default:
      return false;
  }
}

std::string Utf8(const QString& s) { return s.toStdString(); }

// Day names run Sunday first in our settings; the locale numbers Monday 1 to Sunday 7.
int LocaleDay(int index) { return index == 0 ? 7 : index; }

void ReadNames(const QLocale& locale, FormatSettings& s) {
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = Utf8(locale.dayName(LocaleDay(i), QLocale::ShortFormat));
    s.LongDayNames[i] = Utf8(locale.dayName(LocaleDay(i), QLocale::LongFormat));
  }
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = Utf8(locale.monthName(i + 1, QLocale::ShortFormat));
    s.LongMonthNames[i] = Utf8(locale.monthName(i + 1, QLocale::LongFormat));
  }
}

std::string ItemOr(const LocaleItemReader& read, LocaleItem item, const std::string& fallback) {
  const std::optional<QString> value = read(item);
  return value ? Utf8(*value) : fallback;
}

// A numeric item counts as set when it reads as a number other than 0; an unreadable one, or
// one that is no number, gives `fallback`.
bool SwitchOr(const LocaleItemReader& read, LocaleItem item, bool fallback) {
  const std::optional<QString> value = read(item);
  bool number = false;
  const int n = value ? value->trimmed().toInt(&number) : 0;
  return number ? n != 0 : fallback;
}

#ifdef _WIN32

LCTYPE WindowsItem(LocaleItem item) {
  switch (item) {
    case LocaleItem::kShortDate:
      return LOCALE_SSHORTDATE;
    case LocaleItem::kDateSeparator:
      return LOCALE_SDATE;
    case LocaleItem::kTimeSeparator:
      return LOCALE_STIME;
    case LocaleItem::kMorning:
      return LOCALE_S1159;
    case LocaleItem::kAfternoon:
      return LOCALE_S2359;
    case LocaleItem::kHourLeadingZero:
      return LOCALE_ITLZERO;
    case LocaleItem::kClock:
      return LOCALE_ITIME;
    case LocaleItem::kMarkerInFront:
      return LOCALE_ITIMEMARKPOSN;
    case LocaleItem::kThousandSeparator:
      return LOCALE_STHOUSAND;
  }
  return 0;
}

// The user's own choices in the regional settings, read afresh on every call.
std::optional<QString> ReadWindowsLocaleItem(LocaleItem item) {
  wchar_t buffer[128] = {};  // the system's limit for these items is 80 characters
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, WindowsItem(item), buffer, 128);
  if (n <= 0) return std::nullopt;
  return QString::fromWCharArray(buffer, n - 1);  // without the terminating NUL
}

#endif

}  // namespace

QString DateSeparatorOf(QStringView pattern) {
  // The short date pattern is rendered by our own pattern language, so its quoting rules
  // (single or double quotes, closed by the same mark) decide what is literal here.
  QChar quote;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      ++i;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      ++i;
    } else if (IsDatePatternLetter(c)) {
      ++i;
    } else {
      return CharAt(pattern, i);
    }
  }
  return QStringLiteral("/");
}

LongTimeTraits LongTimeTraitsOf(QStringView pattern) {
  const std::vector<PatternChar> chars = WithoutTimeZone(SplitLocalePattern(pattern));
  LongTimeTraits traits;
  std::size_t hour = chars.size();
  for (std::size_t i = 0; i < chars.size() && hour == chars.size(); ++i)
    if (IsUnquotedOneOf(chars[i], u'h', u'H')) hour = i;
  if (hour < chars.size()) {
    std::size_t end = hour;
    while (end < chars.size() && IsUnquotedOneOf(chars[end], u'h', u'H')) ++end;
    traits.leading_zero = end - hour >= 2;
    if (end < chars.size()) traits.separator = chars[end].text;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!IsUnquotedOneOf(chars[i], u'a', u'A')) continue;
    traits.twelve_hour = true;
    traits.marker_in_front = i < hour && hour < chars.size();
    break;
  }
  return traits;
}

FormatSettings SettingsFromLocale(const QLocale& locale) {
  FormatSettings s;
  const QString short_date = locale.dateFormat(QLocale::ShortFormat);
  s.ShortDateFormat = Utf8(short_date);
  s.DateSeparator = Utf8(DateSeparatorOf(short_date));
  const LongTimeTraits time = LongTimeTraitsOf(locale.timeFormat(QLocale::LongFormat));
  s.TimeSeparator = Utf8(time.separator);
  s.LongTimeFormat =
      BuildLongTimePattern(time.leading_zero, time.twelve_hour, time.marker_in_front);
  s.TimeAMString = Utf8(locale.amText());
  s.TimePMString = Utf8(locale.pmText());
  ReadNames(locale, s);
  s.ThousandSeparator = Utf8(locale.groupSeparator());
  return s;
}

FormatSettings SettingsFromLocaleItems(const LocaleItemReader& read, const QLocale& names) {
  FormatSettings s;
  s.ShortDateFormat = ItemOr(read, LocaleItem::kShortDate, s.ShortDateFormat);
  s.DateSeparator =
      OneCharacterItem(ItemOr(read, LocaleItem::kDateSeparator, s.DateSeparator), s.DateSeparator);
  s.TimeSeparator =
      OneCharacterItem(ItemOr(read, LocaleItem::kTimeSeparator, s.TimeSeparator), s.TimeSeparator);
  s.TimeAMString = ItemOr(read, LocaleItem::kMorning, s.TimeAMString);
  s.TimePMString = ItemOr(read, LocaleItem::kAfternoon, s.TimePMString);
  // Unreadable, the three items give the pieces "h", ":mm:ss" and " AMPM".
  s.LongTimeFormat =
      BuildLongTimePattern(SwitchOr(read, LocaleItem::kHourLeadingZero, false),
                           !SwitchOr(read, LocaleItem::kClock, false),
                           SwitchOr(read, LocaleItem::kMarkerInFront, false));
  ReadNames(names, s);
  s.ThousandSeparator = ItemOr(read, LocaleItem::kThousandSeparator, s.ThousandSeparator);
  return s;
}

// QLocale() is the system locale unless the program has set another default (tests pin theirs
// that way), so every reader of the settings sees the same ones.
FormatSettings ReadRegionalSettings() {
#ifdef _WIN32
  return SettingsFromLocaleItems(ReadWindowsLocaleItem, QLocale());
#else
  // No regional settings at all (LC_ALL=C, as under cron, or none set): the C locale is no
  // region's choice, so nothing is read and every item takes its fallback, "m/d/yy",
  // "h:mm:ss AMPM", "am" and "pm", as where a locale's items cannot be read.
  const QLocale locale;
  if (locale.language() == QLocale::C)
    return SettingsFromLocaleItems([](LocaleItem) { return std::optional<QString>(); }, locale);
  return SettingsFromLocale(locale);
#endif
}

}  // namespace tirview::platform
