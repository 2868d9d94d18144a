#pragma once
// Scanning a date-time pattern: its letters, their runs and the fields they stand for.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tirview::detail {

/// What one token of a pattern shows.
enum class Field : std::uint8_t {
  kLiteral,
  kDay,
  kDay2,
  kDayShort,
  kDayLong,
  kMonth,
  kMonth2,
  kMonthShort,
  kMonthLong,
  kYear2,
  kYearFull,
  kHour,
  kHour2,
  kMinute,
  kMinute2,
  kSecond,
  kSecond2,
  kMilli,
  kMilli3,
  kMarker,
};

/// True for the fields of the time of day, the marker included.
inline bool IsTimeField(Field field) { return field >= Field::kHour; }

/// True for the fields of the date: day, weekday, month and year.
inline bool IsDateField(Field field) { return field != Field::kLiteral && !IsTimeField(field); }

/// ASCII lower case; pattern letters match in either case.
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// True for A-Z and a-z: these end the "minutes after h" state.
inline bool IsAsciiLetter(char c) {
  const char lower = Lower(c);
  return lower >= 'a' && lower <= 'z';
}

/// True when the marker AMPM, in any case, starts at `pos`.
inline bool IsMarkerAt(std::string_view pattern, std::size_t pos) {
  if (pattern.size() - pos < 4) return false;
  return Lower(pattern[pos]) == 'a' && Lower(pattern[pos + 1]) == 'm' &&
         Lower(pattern[pos + 2]) == 'p' && Lower(pattern[pos + 3]) == 'm';
}

/// How many times the letter at `pos` repeats there, in any case.
inline std::size_t RunLength(std::string_view pattern, std::size_t pos) {
  const char letter = Lower(pattern[pos]);
  std::size_t end = pos + 1;
  while (end < pattern.size() && Lower(pattern[end]) == letter) ++end;
  return end - pos;
}

/// True for the letters that start a field.
inline bool IsFieldLetter(char lower) {
  return std::string_view("dmyhnsz").find(lower) != std::string_view::npos;
}

/// The field for a run of 1, 2, 3 or more letters.
inline Field PickByLength(std::size_t run, Field one, Field two, Field three, Field more) {
  return run == 1 ? one : run == 2 ? two : run == 3 ? three : more;
}

/// The field a run of one pattern letter stands for; m after h means minutes.
inline Field PickField(char letter, std::size_t run, bool after_hour) {
  using F = Field;
  switch (letter) {
    case 'd':
      return PickByLength(run, F::kDay, F::kDay2, F::kDayShort, F::kDayLong);
    case 'm':
      if (after_hour) return run == 1 ? F::kMinute : F::kMinute2;
      return PickByLength(run, F::kMonth, F::kMonth2, F::kMonthShort, F::kMonthLong);
    case 'y':
      return run <= 2 ? F::kYear2 : F::kYearFull;
    case 'h':
      return run == 1 ? F::kHour : F::kHour2;
    case 'n':
      return run == 1 ? F::kMinute : F::kMinute2;
    case 's':
      return run == 1 ? F::kSecond : F::kSecond2;
    default:
      return run <= 2 ? F::kMilli : F::kMilli3;  // 'z'
  }
}

}  // namespace tirview::detail
