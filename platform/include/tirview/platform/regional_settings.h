#pragma once
// The user's regional settings, read from the operating system.

#include <QLocale>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "tirview/core/record/format_settings.h"

namespace tirview::platform {

/// The three switches and the separator a long time pattern of the locale implies.
struct LongTimeTraits {
  QString separator = QStringLiteral(":");  // the character after the hour letters
  bool leading_zero = false;                // hour letters doubled
  bool twelve_hour = false;                 // an AM/PM letter outside quotes
  bool marker_in_front = false;             // that letter comes before the hour
};

/// The first character of a short date pattern that is neither a pattern letter nor quoted,
/// or "/" when there is none.
QString DateSeparatorOf(QStringView short_date_pattern);

/// What a locale's long time pattern says about the hour, its separator and the marker;
/// time-zone letters and the spaces beside them are ignored.
LongTimeTraits LongTimeTraitsOf(QStringView long_time_pattern);

/// The settings a locale describes (date and time patterns, markers, names, grouping).
FormatSettings SettingsFromLocale(const QLocale& locale);

/// The items of a Windows locale the settings are made of.
enum class LocaleItem {
  kShortDate,          // LOCALE_SSHORTDATE
  kDateSeparator,      // LOCALE_SDATE
  kTimeSeparator,      // LOCALE_STIME
  kMorning,            // LOCALE_S1159
  kAfternoon,          // LOCALE_S2359
  kHourLeadingZero,    // LOCALE_ITLZERO
  kClock,             // LOCALE_ITIME: "0" the 12-hour clock, "1" the 24-hour one
  kMarkerInFront,      // LOCALE_ITIMEMARKPOSN
  kThousandSeparator,  // LOCALE_STHOUSAND
};

/// Reads one locale item: its text, or none when it cannot be read.
using LocaleItemReader = std::function<std::optional<QString>(LocaleItem)>;

/// The settings the items `read` gives, each unreadable item replaced by its fallback; day and
/// month names, which no item of the list carries, come from `names`.
FormatSettings SettingsFromLocaleItems(const LocaleItemReader& read, const QLocale& names);

/// The settings of the user's locale: on Windows its locale items, elsewhere the locale of
/// LC_ALL, LC_TIME, LANG, or the default locale the program has set; with none (the C
/// locale) every item's fallback.
FormatSettings ReadRegionalSettings();

}  // namespace tirview::platform
