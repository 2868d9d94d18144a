#pragma once
// The user's regional settings, read from the operating system.

#include <QLocale>

#include "tirview/core/format_settings.h"

namespace tirview::platform {

/// The settings a locale describes (date and time patterns, markers, names, grouping).
FormatSettings SettingsFromLocale(const QLocale& locale);

/// The settings of the user's locale (on Linux QLocale::system(): LC_ALL, LC_TIME, LANG).
FormatSettings ReadRegionalSettings();

}  // namespace tirview::platform
