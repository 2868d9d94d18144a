#pragma once
// The regional settings that shape date-time text and grouped numbers.

#include <array>
#include <string>

namespace tirview {

/// Regional settings; the defaults are the fallbacks used when an item cannot be read.
struct FormatSettings {
  std::string ShortDateFormat = "m/d/yy";
  std::string DateSeparator = "/";  // one character, or empty
  std::string TimeSeparator = ":";  // one character, or empty
  std::string TimeAMString = "am";
  std::string TimePMString = "pm";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::string ThousandSeparator = ",";
};

/// The long time pattern: "h" or "hh", then ":mm:ss", plus "AMPM " in front or " AMPM"
/// behind on a 12-hour clock.
std::string BuildLongTimePattern(bool leading_zero, bool twelve_hour, bool marker_in_front);

/// A one-character item: `value` when it has at most one character, else `fallback`.
std::string OneCharacterItem(const std::string& value, const std::string& fallback);

}  // namespace tirview
