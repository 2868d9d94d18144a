#include "search/record_sieve.h"

#include <algorithm>
#include <bit>

#include "record/calendar.h"

namespace tirview::detail {
namespace {

// A line's column of date-times between the separators' bars: a space, the column's 20
// characters, a space.
constexpr std::size_t kDateTimeRegion = kDateTimeWidth + 2;
constexpr std::int64_t kMinutesPerDay = 1440;
constexpr std::size_t kCutsPerLength = kDateTimeRegion + 1;
// The most digits a field shows: a number's 16.
constexpr std::size_t kFieldDigits = 16;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The longest run of digits a date-time column of `formatter` shows: a longer needle of
// digits lies in the code, the number or the duration, whose runs stand apart from it.
std::size_t LongestDateDigits(const RecordLineFormatter& formatter) {
  // 28.12.2026 23:59:59.999 shown: two-digit day, month, hours, minutes and seconds.
  constexpr DateTime kWidest = 46384 + (86399.999 / 86400);
  const DecodedRecord probe{"", "", kWidest, kWidest, 0};
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : formatter.Line(probe)) {
    run = IsDigit(c) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

std::size_t DecimalDigits(std::uint64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

}  // namespace

// Digits alone are looked for in the fields' values; a text with a character that neither
// digits, spaces nor a duration's sign give, and no bar, only in the columns of date-times.
// Anything else, and settings whose columns are not exactly their width, writes every line.
RecordSieve::RecordSieve(const FindNeedle& needle, const RecordLineFormatter& formatter)
    : formatter_(formatter), fold_(!needle.CaseSensitive()) {
  if (needle.NeverInAscii() || !needle.Utf8Usable()) return;
  needle_ = needle.Utf8();
  const bool digits = std::all_of(needle_.begin(), needle_.end(), IsDigit);
  if (digits) {
    if (needle_.size() <= LongestDateDigits(formatter)) return;
    way_ = Way::kDigits;
    // Longer than any field's digits: no record of decimal fields holds it.
    if (needle_.size() > kFieldDigits) return;
    for (const char c : needle_) {
      value_ = value_ * 10 + static_cast<std::uint64_t>(c - '0');
      power_ *= 10;
    }
    return;
  }
  const bool outside_fields = std::any_of(needle_.begin(), needle_.end(), [](char c) {
    return !IsDigit(c) && c != ' ' && c != '-';
  });
  if (!outside_fields || needle_.find('|') != std::string::npos) return;
  if (!formatter.FixedDateTimes() || !formatter.DateTimes().DayAndTimeApart()) return;
  way_ = Way::kDateTimes;
  days_.resize(256);
  masks_.resize(kCutsPerLength * (kDateTimeWidth + 1));
}

// A code of five digits or of seven starting with 8, a number of decimal digits: their
// values hold the needle where some run of their digits, leading zeros included, has its
// value. Records of other nibbles are written.
bool RecordSieve::NumberHolds(std::uint64_t value, unsigned digits) const {
  const std::size_t length = needle_.size();
  if (digits < length) return false;
  for (std::size_t k = 0; k <= digits - length; ++k, value /= 10)
    if (value % power_ == value_) return true;
  return false;
}

bool RecordSieve::DigitsMayHold(const ShownRecord& shown) const {
  const auto holds = [&](std::uint64_t value, std::size_t digits) {
    return NumberHolds(value, static_cast<unsigned>(digits));
  };
  const bool short_code = shown.code < kLongCodes && shown.code / 10'000 != 8;
  const bool long_code = shown.code >= kLongCodes && shown.code < kCodeNibbles;
  if (!shown.decimal || !(short_code || long_code)) return true;
  if (long_code ? holds(8'000'000 + (shown.code - kLongCodes), 7) : holds(shown.code, 5))
    return true;
  if (holds(shown.number, shown.digits)) return true;
  const auto duration = static_cast<std::int32_t>(shown.duration);
  const std::uint64_t magnitude =
      duration < 0 ? 0 - static_cast<std::uint64_t>(duration) : static_cast<std::uint64_t>(duration);
  return holds(magnitude, DecimalDigits(magnitude));
}

// Only the columns of date-times can hold the needle; records of other nibbles may show it
// in their code or number, and are written.
bool RecordSieve::DateTimesMayHold(const ShownRecord& shown) {
  const bool short_code = shown.code < kLongCodes && shown.code / 10'000 != 8;
  const bool long_code = shown.code >= kLongCodes && shown.code < kCodeNibbles;
  if (!shown.decimal || !(short_code || long_code)) return true;
  return StampMayHold(shown.start) || StampMayHold(shown.start + shown.duration);
}

// The column's text is its day's date, then what the time of day adds, then spaces: a
// place of the needle over the date is settled once a day, and the rest once a minute of the
// day for all its seconds.
bool RecordSieve::StampMayHold(std::uint32_t stamp) {
  const DayAndTime split = StampToMilliseconds(stamp);
  const Day& day = DayOf(split.day);
  if (day.cuts == 0) return false;
  if (day.cuts >> needle_.size() & 1) return true;
  const std::int64_t minute = split.time / 60000;
  const unsigned second = static_cast<unsigned>(split.time / 1000 % 60);
  for (std::uint32_t cuts = day.cuts; cuts != 0; cuts &= cuts - 1) {
    const auto cut = static_cast<unsigned>(std::countr_zero(cuts));
    if (SecondsOf(day, cut, minute) >> second & 1) return true;
  }
  return false;
}

const RecordSieve::Day& RecordSieve::DayOf(std::int64_t day) {
  Day& slot = days_[static_cast<std::uint64_t>(day) % days_.size()];
  if (slot.day == day) return slot;
  slot.day = day;
  slot.cuts = 0;
  // Midnight shows the date alone.
  text_.resize(formatter_.DateTimes().Bound());
  const char* end = formatter_.DateTimes().Write(day, 0, text_.data());
  slot.date_length = static_cast<unsigned>(end - text_.data());
  // The region's leading space, then the date.
  std::string head(1, ' ');
  head.append(text_.data(), slot.date_length);
  const std::size_t length = needle_.size();
  if (length > kDateTimeRegion) return slot;
  for (std::size_t at = 0; at + length <= kDateTimeRegion; ++at) {
    if (at >= head.size()) {
      slot.cuts |= 1;
      break;
    }
    const std::size_t over = std::min(length, head.size() - at);
    if (Same(head.data() + at, 0, over)) slot.cuts |= std::uint32_t{1} << over;
  }
  return slot;
}

// The text after the date for each second of `minute`, padded to the region's end: the
// rest of the needle after `cut` characters starts it, or with no cut lies anywhere in it.
std::uint64_t RecordSieve::SecondsOf(const Day& day, unsigned cut, std::int64_t minute) {
  std::unique_ptr<MinuteMasks>& masks = masks_[day.date_length * kCutsPerLength + cut];
  if (!masks) {
    masks = std::make_unique<MinuteMasks>();
    masks->seconds.resize(kMinutesPerDay);
    masks->made.resize(kMinutesPerDay);
  }
  const auto m = static_cast<std::size_t>(minute);
  if (masks->made[m]) return masks->seconds[m];
  const std::size_t length = needle_.size();
  const std::size_t after = kDateTimeRegion - 1 - day.date_length;
  std::uint64_t seconds = 0;
  text_.resize(formatter_.DateTimes().Bound() + kDateTimeRegion);
  for (unsigned s = 0; s < 60; ++s) {
    char* text = text_.data();
    const char* end = formatter_.DateTimes().Write(day.day, (minute * 60 + s) * 1000, text);
    char* rest = text + day.date_length;
    std::fill(const_cast<char*>(end), rest + after, ' ');
    bool holds = false;
    if (cut > 0) {
      holds = Same(rest, cut, length - cut);
    } else {
      for (std::size_t at = 0; !holds && at + length <= after; ++at) holds = Same(rest + at, 0, length);
    }
    if (holds) seconds |= std::uint64_t{1} << s;
  }
  masks->seconds[m] = seconds;
  masks->made[m] = true;
  return seconds;
}

// Whether `count` characters of the needle from `at` on are those at `text`.
bool RecordSieve::Same(const char* text, std::size_t at, std::size_t count) const {
  for (std::size_t k = 0; k < count; ++k) {
    const char c = fold_ ? Folded(text[k]) : text[k];
    if (c != needle_[at + k]) return false;
  }
  return true;
}

}  // namespace tirview::detail
