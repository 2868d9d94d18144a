#pragma once
// Telling from a record's packed fields that its line cannot hold a needle, so that only the
// other lines are written and searched.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/find_needle.h"
#include "record/shown_record.h"
#include "tirview/core/record/record_line.h"

namespace tirview::detail {

/// Sieves the lines of one load's records for one needle. Its caches are its own and fill
/// through `formatter`, so one sieve serves one thread.
class RecordSieve {
 public:
  /// How lines are looked at: all written (no sieve serves the needle), or sieved first.
  enum class Way { kWriteAll, kDigits, kDateTimes };

  /// `formatter` renders the lines of the load and outlives the sieve.
  RecordSieve(const FindNeedle& needle, const RecordLineFormatter& formatter);

  /// The formatter it was made for.
  const RecordLineFormatter& Formatter() const { return formatter_; }

  /// The way chosen for the needle and the load's settings.
  Way Chosen() const { return way_; }

  /// Digits more than a code, a duration or any date shows: in a block of decimal numbers
  /// only a number of at least as many digits can hold them.
  bool NumbersAlone() const { return way_ == Way::kDigits && needle_.size() > kLongestOther; }
  /// The digits a number must have at least to hold the needle.
  unsigned NumberDigits() const { return static_cast<unsigned>(needle_.size()); }
  /// Whether the number of `digits` digits with decimal value `value` holds the needle.
  bool NumberHolds(std::uint64_t value, unsigned digits) const;

  /// False only when the line of `shown` holds no match; true lines must still be searched.
  bool MayHold(const ShownRecord& shown) {
    return way_ == Way::kDigits ? DigitsMayHold(shown) : DateTimesMayHold(shown);
  }

 private:
  // Where a date-time column's texts of one day stand against the needle.
  struct Day {
    std::int64_t day = INT64_MIN;
    unsigned date_length = 0;
    // Bit c: some place of the needle has its first c characters on the column's leading
    // space and the date (c = 0: the whole needle lies after the date); bit of the needle's
    // length: every text of the day holds it.
    std::uint32_t cuts = 0;
  };
  // Per minute of the day, the seconds whose text after a date of one length holds the
  // rest of the needle after one cut.
  struct MinuteMasks {
    std::vector<std::uint64_t> seconds;
    std::vector<bool> made;
  };

  // A duration's ten digits at most: more than a code's seven.
  static constexpr std::size_t kLongestOther = 10;

  bool DigitsMayHold(const ShownRecord& shown) const;
  bool DateTimesMayHold(const ShownRecord& shown);
  bool StampMayHold(std::uint32_t stamp);
  const Day& DayOf(std::int64_t day);
  std::uint64_t SecondsOf(const Day& day, unsigned cut, std::int64_t minute);
  bool Same(const char* text, std::size_t at, std::size_t count) const;

  Way way_ = Way::kWriteAll;
  const RecordLineFormatter& formatter_;
  std::string needle_;  // the folded needle's bytes, ASCII in both sieving ways
  bool fold_ = false;   // whether the text's ASCII letters are folded to compare
  // Digits: the needle's value and 10 to the power of its length.
  std::uint64_t value_ = 0;
  std::uint64_t power_ = 1;
  // Date-times: recent days by day number, and masks by date length and cut.
  std::vector<Day> days_;
  std::vector<std::unique_ptr<MinuteMasks>> masks_;
  std::string text_;  // where a column's text is written
};

}  // namespace tirview::detail
