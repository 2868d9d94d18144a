#pragma once
// Writing short texts and numbers into a buffer known to be large enough.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tirview::detail {

/// Copies `text` to `dest` and returns the end of the copy.
inline char* PutText(char* dest, std::string_view text) {
  // Most pieces of a line are a few bytes long. A call to memcpy would cost more than the
  // copy, so short texts move as two fixed-size words that overlap in the middle.
  const char* src = text.data();
  const std::size_t n = text.size();
  if (n > 16) {
    std::memcpy(dest, src, n);
  } else if (n >= 8) {
    std::memcpy(dest, src, 8);
    std::memcpy(dest + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dest, src, 4);
    std::memcpy(dest + n - 4, src + n - 4, 4);
  } else if (n > 0) {
    dest[0] = src[0];
    dest[n / 2] = src[n / 2];
    dest[n - 1] = src[n - 1];
  }
  return dest + n;
}

/// The most bytes PutNumber writes ("-2147483648").
inline constexpr std::size_t kNumberBound = 11;

/// Writes `value` in decimal.
inline char* PutNumber(char* dest, int value) {
  return std::to_chars(dest, dest + kNumberBound, value).ptr;
}

// "00" to "99" side by side, so two digits are two loads.
inline constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> digits{};
  for (int i = 0; i < 100; ++i) {
    digits[2 * i] = static_cast<char>('0' + i / 10);
    digits[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return digits;
}();

/// Writes `value` with at least two digits.
inline char* PutTwoDigits(char* dest, int value) {
  if (value < 0 || value > 99) return PutNumber(dest, value);
  dest[0] = kTwoDigits[2 * value];
  dest[1] = kTwoDigits[2 * value + 1];
  return dest + 2;
}

/// Writes `value` without leading zeros.
inline char* PutUpToTwoDigits(char* dest, int value) {
  if (value < 0 || value > 9) return PutTwoDigits(dest, value);
  *dest = static_cast<char>('0' + value);
  return dest + 1;
}

/// Writes `value` with at least three digits.
inline char* PutThreeDigits(char* dest, int value) {
  if (value < 0 || value > 999) return PutNumber(dest, value);
  *dest = static_cast<char>('0' + value / 100);
  return PutTwoDigits(dest + 1, value % 100);
}

/// Writes a year in full.
inline char* PutYear(char* dest, int year) {
  if (year < 1000 || year > 9999) return PutNumber(dest, year);
  return PutTwoDigits(PutTwoDigits(dest, year / 100), year % 100);
}

}  // namespace tirview::detail
