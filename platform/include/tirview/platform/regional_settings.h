#pragma once
// The user's regional settings, read from the operating system.

#include <QLocale>
#include <QString>
#include <QStringView>

#include "tirview/core/format_settings.h"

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

/// The settings of the user's locale (on Linux LC_ALL, LC_TIME, LANG), or of the default locale
/// the program has set.
FormatSettings ReadRegionalSettings();

}  // namespace tirview::platform
