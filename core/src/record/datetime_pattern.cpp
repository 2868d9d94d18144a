// The date-time pattern language: parsed once into tokens, rendered with plain stores.
#include "tirview/core/record/datetime_pattern.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "record/calendar.h"
#include "record/pattern_scan.h"
#include "record/put_text.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

using detail::PutNumber;
using detail::PutText;
using detail::PutThreeDigits;
using detail::PutTwoDigits;
using detail::PutUpToTwoDigits;
using detail::PutYear;

using detail::Field;
using detail::IsAsciiLetter;
using detail::IsDateField;
using detail::IsFieldLetter;
using detail::IsMarkerAt;
using detail::IsTimeField;
using detail::Lower;
using detail::PickField;
using detail::RunLength;

// Renderings this short are copied as one fixed-size block; a buffer keeps this much spare.
constexpr std::size_t kPieceSize = 16;

// The rendering of one value of a field together with the literal that follows it.
struct Piece {
  // WriteToken copies all 16 bytes whatever `size` says, because a fixed-size copy needs no loop
  // or call; `size` then tells how far the output advances.
  std::array<char, kPieceSize> bytes{};
  std::uint8_t size = 0;
};

// The calendar part a field shows and the range of its values, when that range is small.
struct Domain {
  // A null `part` marks a field without a small range, which MakePieces passes over; the default
  // range 0 to -1 is empty as well.
  int CivilDateTime::*part = nullptr;
  int first = 0;
  int last = -1;
};

// Must name the same part that WriteField reads for the field, since MakePieces varies only this
// part. The marker therefore goes by hour and gets 24 pieces, although it has just two texts.
Domain DomainOf(Field field) {
  using F = Field;
  switch (field) {
    case F::kDay:
    case F::kDay2:
      return {&CivilDateTime::day, 1, 31};
    case F::kDayShort:
    case F::kDayLong:
      return {&CivilDateTime::day_of_week, 1, 7};
    case F::kMonth:
    case F::kMonth2:
    case F::kMonthShort:
    case F::kMonthLong:
      return {&CivilDateTime::month, 1, 12};
    case F::kHour:
    case F::kHour2:
    case F::kMarker:
      return {&CivilDateTime::hour, 0, 23};
    case F::kMinute:
    case F::kMinute2:
      return {&CivilDateTime::minute, 0, 59};
    case F::kSecond:
    case F::kSecond2:
      return {&CivilDateTime::second, 0, 59};
    case F::kMilli:
    case F::kMilli3:
      return {&CivilDateTime::millisecond, 0, 999};
    default:
      return {};  // literals and years
  }
}

// A field and the literal text after it; only a leading literal stands alone. Where every
// value of the field renders short, the renderings are made once, at parse time.
struct Token {
  // AddLiteral and AddField fill these members by position, so their order matters.
  Field field;
  std::string text;
  Domain domain;
  std::vector<Piece> pieces;  // indexed by value - domain.first; empty when not made
};

// Maps 0 to 12, 12 to 12 and 13 to 1.
int TwelveHour(int hour) {
  const int h = hour % 12;
  return h == 0 ? 12 : h;
}

template <std::size_t N>
const std::string& Pick(const std::array<std::string, N>& names, int one_based) {
  // Out-of-range numbers take the nearest end instead of indexing outside the array: with seven
  // names, 0 gives index 0 and 9 gives index 6.
  const auto index = static_cast<std::size_t>(std::clamp(one_based, 1, static_cast<int>(N)) - 1);
  return names[index];
}

template <std::size_t N>
std::size_t LongestName(const std::array<std::string, N>& names) {
  std::size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());
  return longest;
}

// The digits PutYear writes for `year`.
std::size_t YearWidth(int year) {
  // Four-digit years skip the conversion. For the others the minus sign counts too, so -44 is
  // three wide.
  if (year >= 1000 && year <= 9999) return 4;
  char digits[detail::kNumberBound];
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, year).ptr - digits);
}

template <std::size_t N>
bool AllAscii(const std::array<std::string, N>& names) {
  return std::all_of(names.begin(), names.end(), [](const std::string& n) { return IsAscii(n); });
}

}  // namespace

// `settings` has to be filled before Parse, because separators, name lengths and the ASCII test
// are taken from it while tokens are added.
struct DateTimePattern::Impl {
  std::vector<Token> tokens;
  FormatSettings settings;
  bool twelve_hour = false;  // a marker anywhere in the pattern turns the hours to 1..12
  bool uses_time = false;
  bool uses_date = false;
  std::size_t seconds_token = std::string::npos;  // the one "ss" token, if the seconds show once
  bool ascii = true;
  std::size_t bound = kPieceSize;  // the spare room of a fixed-size copy at the end

  void AddLiteral(std::string_view text) {
    if (text.empty()) return;
    bound += text.size();
    ascii = ascii && IsAscii(text);
    // Text joins the token before it, so a literal token can only be the first one, and a field
    // and its separator are written together.
    if (tokens.empty()) {
      tokens.push_back({Field::kLiteral, std::string(text), {}, {}});
    } else {
      tokens.back().text.append(text);
    }
  }

  // Keeps `bound`, `ascii` and the usage flags in step with the tokens; a token pushed elsewhere
  // without this would leave the output buffers too small.
  void AddField(Field field) {
    tokens.push_back({field, {}, DomainOf(field), {}});
    bound += FieldBound(field);
    ascii = ascii && FieldIsAscii(field);
    if (IsTimeField(field)) uses_time = true;
    if (IsDateField(field)) uses_date = true;
    if (field == Field::kMarker) twelve_hour = true;
  }

  // A formatter writes the seconds into a remembered minute's text, which needs them at one
  // place and always two digits wide.
  void FindSecondsToken() {
    // "ss" shown once gives its token index; a lone "s" gives npos because its width varies; "s"
    // and "ss" together count two and are voided after the loop.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Field field = tokens[i].field;
      if (field != Field::kSecond && field != Field::kSecond2) continue;
      ++seen;
      seconds_token = field == Field::kSecond2 ? i : std::string::npos;
    }
    if (seen != 1) seconds_token = std::string::npos;
  }

  // An upper limit in bytes for buffer sizes. Numbers get the general number bound, not their
  // usual two digits, since parts outside their usual ranges are written as well.
  std::size_t FieldBound(Field field) const {
    const FormatSettings& s = settings;
    switch (field) {
      case Field::kDayShort:
        return LongestName(s.ShortDayNames);
      case Field::kDayLong:
        return LongestName(s.LongDayNames);
      case Field::kMonthShort:
        return LongestName(s.ShortMonthNames);
      case Field::kMonthLong:
        return LongestName(s.LongMonthNames);
      case Field::kMarker:
        return std::max(s.TimeAMString.size(), s.TimePMString.size());
      default:
        return detail::kNumberBound;
    }
  }

  // The widest rendering of `field` for parts in their usual ranges, the year in [first, last].
  // The width of a year only grows with its distance from 0, so the ends decide it.
  std::size_t FieldWidth(Field field, int first_year, int last_year) const {
    // Tighter than FieldBound because it relies on the usual ranges, so it suits measuring a text
    // but not sizing a buffer.
    switch (field) {
      case Field::kLiteral:
        return 0;
      case Field::kYearFull:
        return std::max(YearWidth(first_year), YearWidth(last_year));
      case Field::kMilli:
      case Field::kMilli3:
        return 3;
      case Field::kDayShort:
      case Field::kDayLong:
      case Field::kMonthShort:
      case Field::kMonthLong:
      case Field::kMarker:
        return FieldBound(field);
      default:
        return 2;  // days, months, two-digit years, hours, minutes, seconds
    }
  }

  // One name outside ASCII makes the answer false for the whole list, even if no date rendered
  // later shows that name.
  bool FieldIsAscii(Field field) const {
    const FormatSettings& s = settings;
    switch (field) {
      case Field::kDayShort:
        return AllAscii(s.ShortDayNames);
      case Field::kDayLong:
        return AllAscii(s.LongDayNames);
      case Field::kMonthShort:
        return AllAscii(s.ShortMonthNames);
      case Field::kMonthLong:
        return AllAscii(s.LongMonthNames);
      case Field::kMarker:
        return IsAscii(s.TimeAMString) && IsAscii(s.TimePMString);
      default:
        return true;
    }
  }

  // Returns the position after the quoted text; an unterminated quote takes the rest.
  std::size_t ParseQuoted(std::string_view pattern, std::size_t pos) {
    // Only the same quote character closes the text, so "o'clock" in double quotes keeps its
    // apostrophe. An empty pair of quotes adds nothing.
    const std::size_t close = pattern.find(pattern[pos], pos + 1);
    if (close == std::string_view::npos) {
      AddLiteral(pattern.substr(pos + 1));
      return pattern.size();
    }
    AddLiteral(pattern.substr(pos + 1, close - pos - 1));
    return close + 1;
  }

  void Parse(std::string_view pattern) {
    bool after_hour = false;  // a run of h was the last unquoted letter
    for (std::size_t pos = 0; pos < pattern.size();) {
      const char c = pattern[pos];
      const char lower = Lower(c);
      if (c == '\'' || c == '"') {
        pos = ParseQuoted(pattern, pos);
      } else if (c == '/' || c == ':') {
        // The separators are resolved now, so they end up as plain literal text of any length,
        // including none.
        AddLiteral(c == '/' ? settings.DateSeparator : settings.TimeSeparator);
        ++pos;
      } else if (IsMarkerAt(pattern, pos)) {
        AddField(Field::kMarker);
        after_hour = false;
        pos += 4;
      } else if (IsFieldLetter(lower)) {
        const std::size_t run = RunLength(pattern, pos);
        AddField(PickField(lower, run, after_hour));
        after_hour = lower == 'h';
        pos += run;
      } else {
        // Blanks, digits, separators and quoted text leave the flag alone, so in "hh:mm" it still
        // holds when the run of m reaches PickField.
        if (IsAsciiLetter(c)) after_hour = false;
        // A character of several UTF-8 bytes arrives one byte at a time and is whole again in the
        // token, because AddLiteral appends each byte to the one before.
        AddLiteral(pattern.substr(pos, 1));
        ++pos;
      }
    }
  }

  // Renders every value of each small field once; the last step of parsing, when the
  // literals and the 12-hour switch are known.
  void MakePieces() {
    std::string scratch;
    for (Token& token : tokens) {
      const Domain& d = token.domain;
      if (d.part == nullptr) continue;
      for (int value = d.first; value <= d.last; ++value) {
        // The other parts can keep their defaults, since the field reads nothing but the one set
        // here.
        CivilDateTime parts;
        parts.*d.part = value;
        scratch.resize(FieldBound(token.field) + token.text.size());
        const char* end = PutText(WriteField(token.field, parts, scratch.data()), token.text);
        const auto size = static_cast<std::size_t>(end - scratch.data());
        if (size > kPieceSize) {
          // Pieces are kept for all values or for none: WriteToken finds them by value - first,
          // and a gap would shift the index. A 12-byte month name followed by 5 bytes of literal
          // makes 17, so that token is rendered afresh each time.
          token.pieces.clear();
          break;
        }
        Piece& piece = token.pieces.emplace_back();
        std::memcpy(piece.bytes.data(), scratch.data(), size);
        piece.size = static_cast<std::uint8_t>(size);
      }
    }
  }

  // Applies to every hour field, wherever the marker stands in the pattern: 15 shows as 3 and 0 as
  // 12.
  int Hour(const CivilDateTime& p) const { return twelve_hour ? TwelveHour(p.hour) : p.hour; }

  // Writes the field alone and returns the end of it; the literal that follows is added by the
  // caller, which is why a literal token writes nothing here.
  char* WriteField(Field field, const CivilDateTime& p, char* d) const {
    const FormatSettings& s = settings;
    switch (field) {
      case Field::kLiteral:
        return d;
      case Field::kDay:
        return PutUpToTwoDigits(d, p.day);
      case Field::kDay2:
        return PutTwoDigits(d, p.day);
      case Field::kDayShort:
        return PutText(d, Pick(s.ShortDayNames, p.day_of_week));
      case Field::kDayLong:
        return PutText(d, Pick(s.LongDayNames, p.day_of_week));
      case Field::kMonth:
        return PutUpToTwoDigits(d, p.month);
      case Field::kMonth2:
        return PutTwoDigits(d, p.month);
      case Field::kMonthShort:
        return PutText(d, Pick(s.ShortMonthNames, p.month));
      case Field::kMonthLong:
        return PutText(d, Pick(s.LongMonthNames, p.month));
      case Field::kYear2:
        // The remainder of a negative year is negative, so year -144 gives -44 and shows as 44.
        return PutTwoDigits(d, std::abs(p.year % 100));
      case Field::kYearFull:
        return PutYear(d, p.year);
      case Field::kHour:
        return PutUpToTwoDigits(d, Hour(p));
      case Field::kHour2:
        return PutTwoDigits(d, Hour(p));
      case Field::kMinute:
        return PutUpToTwoDigits(d, p.minute);
      case Field::kMinute2:
        return PutTwoDigits(d, p.minute);
      case Field::kSecond:
        return PutUpToTwoDigits(d, p.second);
      case Field::kSecond2:
        return PutTwoDigits(d, p.second);
      case Field::kMilli:
        return PutNumber(d, p.millisecond);
      case Field::kMilli3:
        return PutThreeDigits(d, p.millisecond);
      case Field::kMarker:
        // Tests the 24-hour value, not Hour(): midnight takes the AM text and noon the PM text.
        return PutText(d, p.hour < 12 ? s.TimeAMString : s.TimePMString);
    }
    return d;
  }

  char* WriteToken(const Token& token, const CivilDateTime& parts, char* dest) const {
    if (!token.pieces.empty()) {
      // Widened before subtracting, so that even the lowest int cannot overflow. A value outside
      // the domain, such as second 60, finds no piece and goes through WriteField.
      const std::int64_t index = std::int64_t{parts.*token.domain.part} - token.domain.first;
      if (index >= 0 && index < static_cast<std::int64_t>(token.pieces.size())) {
        const Piece& piece = token.pieces[static_cast<std::size_t>(index)];
        // Bytes past `size` are overwritten by the next token; those of the last token fall into
        // the kPieceSize bytes that `bound` starts with. Tokens must therefore be written in
        // ascending order into a buffer of Bound() bytes.
        std::memcpy(dest, piece.bytes.data(), kPieceSize);
        return dest + piece.size;
      }
    }
    return PutText(WriteField(token.field, parts, dest), token.text);
  }
};

// Nothing refers to the arguments afterwards: the settings are copied and the literals are stored
// as strings. MakePieces must follow the whole of Parse, as a marker at the end still changes how
// an earlier hour is rendered.
DateTimePattern::DateTimePattern(std::string_view pattern, const FormatSettings& settings)
    : impl_(std::make_unique<Impl>()) {
  impl_->settings = settings;
  impl_->Parse(pattern);
  impl_->MakePieces();
  impl_->FindSecondsToken();
}

// Defined here because destroying or replacing the Impl needs its complete type.
DateTimePattern::~DateTimePattern() = default;
DateTimePattern::DateTimePattern(DateTimePattern&&) noexcept = default;
DateTimePattern& DateTimePattern::operator=(DateTimePattern&&) noexcept = default;

// `dest` needs Bound() bytes even when the text is known to be shorter, because pieces are copied
// as whole blocks. The returned pointer is the end of the text.
char* DateTimePattern::Write(const CivilDateTime& parts, char* dest) const {
  for (const Token& token : impl_->tokens) dest = impl_->WriteToken(token, parts, dest);
  return dest;
}

// Appends: what `out` already holds stays, and the room reserved for the bound is cut back to the
// text written.
void DateTimePattern::Render(const CivilDateTime& parts, std::string& out) const {
  const std::size_t start = out.size();
  out.resize(start + Bound());
  const char* end = Write(parts, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t DateTimePattern::Bound() const { return impl_->bound; }

// Adds up the widest form of each field separately, without the spare room in Bound(). A two-digit
// day and month and a full year from 2000 to 2024, with one-byte separators, give 3 + 3 + 4 = 10.
std::size_t DateTimePattern::WidestText(int first_year, int last_year) const {
  std::size_t widest = 0;
  for (const Token& token : impl_->tokens) {
    widest += impl_->FieldWidth(token.field, first_year, last_year) + token.text.size();
  }
  return widest;
}
bool DateTimePattern::AsciiOnly() const { return impl_->ascii; }
bool DateTimePattern::UsesTimeOfDay() const { return impl_->uses_time; }
bool DateTimePattern::UsesDate() const { return impl_->uses_date; }

// The offset depends on `parts`, as earlier fields may vary in width: with "h:mm:ss" and one-byte
// separators it is 5 at 9 o'clock and 6 at 10. It is npos unless the seconds show once as "ss".
std::size_t DateTimePattern::SecondsOffset(const CivilDateTime& parts) const {
  const std::size_t stop = impl_->seconds_token;
  if (stop == std::string::npos) return stop;
  // Sized by the whole bound, since even the tokens before the seconds are copied as full blocks.
  std::string before(Bound(), '\0');
  char* end = before.data();
  for (std::size_t i = 0; i < stop; ++i) end = impl_->WriteToken(impl_->tokens[i], parts, end);
  return static_cast<std::size_t>(end - before.data());
}

namespace {

// Reads at most `most` (at least `least`) decimal digits at `pos`.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t least, std::size_t most,
                int& value) {
  // Stops after `most` digits even if more follow, so adjoining fixed-width fields can be told
  // apart. Callers ask for six at most, which keeps `v` within an int.
  std::size_t n = 0;
  int v = 0;
  while (n < most && pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9') {
    v = v * 10 + (text[pos + n] - '0');
    ++n;
  }
  // On failure neither `pos` nor `value` has been changed.
  if (n < least) return false;
  pos += n;
  value = v;
  return true;
}

// Reads the longest of `names` at `pos`; its number from 1.
template <std::size_t N>
bool ReadName(std::string_view text, std::size_t& pos, const std::array<std::string, N>& names,
              int& value) {
  std::size_t best = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::string& name = names[i];
    // The strict comparison means that an empty name never matches and that the first of several
    // equal names wins. Taking the longest keeps a name from being cut short by another that
    // begins it. Case matters.
    if (name.size() > best && text.substr(pos, name.size()) == name) {
      best = name.size();
      value = static_cast<int>(i) + 1;
    }
  }
  pos += best;
  return best > 0;
}

bool ReadYear(std::string_view text, std::size_t& pos, int& year) {
  const bool negative = pos < text.size() && text[pos] == '-';
  // Works on a copy of the position, so a minus sign without digits after it leaves `pos` where it
  // was.
  std::size_t at = pos + (negative ? 1 : 0);
  if (!ReadDigits(text, at, 1, 6, year)) return false;
  if (negative) year = -year;
  pos = at;
  return true;
}

}  // namespace

// Follows the same tokens as Write. `pos` must not lie beyond the end of `text`, or substr throws.
// On success it stands after the matched text, which need not be the end. On failure `pos` and
// `parts` may already be partly changed. Parts the pattern does not show keep the values they came
// with.
bool DateTimePattern::Read(std::string_view text, std::size_t& pos, CivilDateTime& parts) const {
  using F = Field;
  const FormatSettings& s = impl_->settings;
  // Held back until all tokens are read, because the marker may stand before or after the hour; -1
  // means that the pattern has no hour.
  int hour = -1;
  int pm = -1;  // a marker read: 0 before noon, 1 after
  for (const Token& token : impl_->tokens) {
    // A day name has to match to get past it, but its number is dropped and not compared with the
    // date.
    int weekday = 0;
    bool read = true;
    switch (token.field) {
      case F::kLiteral: break;
      case F::kDay: read = ReadDigits(text, pos, 1, 2, parts.day); break;
      case F::kDay2: read = ReadDigits(text, pos, 2, 2, parts.day); break;
      case F::kDayShort: read = ReadName(text, pos, s.ShortDayNames, weekday); break;
      case F::kDayLong: read = ReadName(text, pos, s.LongDayNames, weekday); break;
      case F::kMonth: read = ReadDigits(text, pos, 1, 2, parts.month); break;
      case F::kMonth2: read = ReadDigits(text, pos, 2, 2, parts.month); break;
      case F::kMonthShort: read = ReadName(text, pos, s.ShortMonthNames, parts.month); break;
      case F::kMonthLong: read = ReadName(text, pos, s.LongMonthNames, parts.month); break;
      case F::kYear2:
        read = ReadDigits(text, pos, 2, 2, parts.year);
        // Two digits stand for 1950 to 2049: 49 becomes 2049 and 50 becomes 1950.
        parts.year += parts.year < 50 ? 2000 : 1900;
        break;
      case F::kYearFull: read = ReadYear(text, pos, parts.year); break;
      case F::kHour: read = ReadDigits(text, pos, 1, 2, hour); break;
      case F::kHour2: read = ReadDigits(text, pos, 2, 2, hour); break;
      case F::kMinute: read = ReadDigits(text, pos, 1, 2, parts.minute); break;
      case F::kMinute2: read = ReadDigits(text, pos, 2, 2, parts.minute); break;
      case F::kSecond: read = ReadDigits(text, pos, 1, 2, parts.second); break;
      case F::kSecond2: read = ReadDigits(text, pos, 2, 2, parts.second); break;
      case F::kMilli: read = ReadDigits(text, pos, 1, 3, parts.millisecond); break;
      case F::kMilli3: read = ReadDigits(text, pos, 3, 3, parts.millisecond); break;
      case F::kMarker: {
        // The longer marker first, so that one holding the other is told apart.
        const bool am_first = s.TimeAMString.size() >= s.TimePMString.size();
        const std::string& first = am_first ? s.TimeAMString : s.TimePMString;
        const std::string& second = am_first ? s.TimePMString : s.TimeAMString;
        if (!first.empty() && text.substr(pos, first.size()) == first) {
          pm = am_first ? 0 : 1;
          pos += first.size();
        } else if (!second.empty() && text.substr(pos, second.size()) == second) {
          pm = am_first ? 1 : 0;
          pos += second.size();
        } else {
          read = false;
        }
        break;
      }
    }
    // At the end of the text substr returns what is left, so a missing literal compares unequal
    // and ends the read.
    if (!read || text.substr(pos, token.text.size()) != token.text) return false;
    pos += token.text.size();
  }
  if (hour >= 0) {
    // Here the marker has been read, as `twelve_hour` is set only by a marker token and a failed
    // one has returned already. The remainder turns 12 into 0 first: 12 AM gives 0, 12 PM gives 12
    // and 3 PM gives 15.
    if (impl_->twelve_hour) {
      if (hour < 1 || hour > 12) return false;
      hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    parts.hour = hour;
  }
  return true;
}

// Date and time come from one rounding to milliseconds, so a value just below midnight moves to
// the next day as a whole. -1.25 gives 06:00 on 1899-12-29, and NaN counts as 0.
CivilDateTime SplitDateTime(DateTime value) {
  const detail::DayAndTime split = detail::ToMilliseconds(value);
  CivilDateTime out;
  detail::SetDate(split.day, out);
  detail::SetTimeOfDay(split.time, out);
  return out;
}

// Parses the pattern and makes its pieces on each call; for many values, keeping one
// DateTimePattern avoids that. An empty pattern gives an empty string.
std::string FormatDateTime(std::string_view pattern, DateTime value,
                           const FormatSettings& settings) {
  std::string out;
  DateTimePattern(pattern, settings).Render(SplitDateTime(value), out);
  return out;
}

}  // namespace tirview
