#pragma once
// Synthetic records for the benchmarks: the same mix on every run and every machine.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"

namespace tirview::bench {

// A fixed-seed generator keeps the record mix the same from run to run and machine to machine.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

inline std::string RandomDigits(std::size_t count, SplitMix64& rng) {
  std::string digits;
  while (digits.size() < count) digits += static_cast<char>('0' + rng.Below(10));
  return digits;
}

// Calls spread over about three months: long and short codes, numbers of 7 to 16 digits,
// durations from nothing to two hours, some starting exactly at the shown midnight.
inline std::vector<RawRecord> MakeRecords(std::size_t count) {
  SplitMix64 rng(20240305);
  std::vector<RawRecord> records(count);
  const std::uint32_t first = 1704056400;  // shown as 2024-01-01 00:00:00
  for (RawRecord& raw : records) {
    for (auto& b : raw.bytes) b = static_cast<std::uint8_t>(rng.Next());
    WriteDigits(raw, kCodeOffset, kCodePositions, RandomDigits(7, rng));
    if (rng.Below(3) == 0) raw.bytes[12] = static_cast<std::uint8_t>((raw.bytes[12] & 0xF0) | 8);
    const std::size_t number_digits = 7 + rng.Below(10);
    WriteDigits(raw, kNumberOffset, kNumberPositions, RandomDigits(number_digits, rng));
    std::uint32_t start = first + rng.Below(90 * 86400);
    if (rng.Below(50) == 0) start -= start % 86400 + 10800 - 86400;  // shown midnight
    WriteTimeStamp(raw, kStartStampOffset, static_cast<std::int32_t>(start));
    WriteTimeStamp(raw, kEndStampOffset, static_cast<std::int32_t>(start + rng.Below(7200)));
  }
  return records;
}

// `records` in the order of their start, as a switch writes them.
inline std::vector<RawRecord> ByStart(std::vector<RawRecord> records) {
  std::sort(records.begin(), records.end(), [](const RawRecord& a, const RawRecord& b) {
    return ReadTimeStamp(a, kStartStampOffset) < ReadTimeStamp(b, kStartStampOffset);
  });
  return records;
}

inline FormatSettings RussianLike() {
  return {.ShortDateFormat = "dd.MM.yyyy", .DateSeparator = ".", .LongTimeFormat = "hh:mm:ss"};
}

}  // namespace tirview::bench
