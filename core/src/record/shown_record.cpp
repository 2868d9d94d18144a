#include "record/shown_record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "tirview/core/record/record_line.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tirview::detail {
namespace {

constexpr unsigned kFiller = 0xF;
constexpr unsigned kNumberShown = 16;  // of the 18 positions, the ones a line shows

unsigned Nibble(const RawRecord& raw, std::size_t offset, std::size_t position) {
  const std::uint8_t byte = raw.bytes[offset + position / 2];
  return position % 2 == 0 ? byte & 0xFu : byte >> 4;
}

void SetNibble(RawRecord& raw, std::size_t offset, std::size_t position, unsigned value) {
  std::uint8_t& byte = raw.bytes[offset + position / 2];
  byte = position % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0u) | value)
                           : static_cast<std::uint8_t>((byte & 0x0Fu) | (value << 4));
}

// The first `count` nibbles read as a decimal number.
std::uint32_t Decimal(const unsigned* nibbles, unsigned count) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i) value = value * 10 + nibbles[i];
  return value;
}

std::uint32_t CodeKey(const RawRecord& raw) {
  unsigned nibbles[kCodePositions - 1];
  for (unsigned i = 0; i < kCodePositions - 1; ++i) nibbles[i] = Nibble(raw, kCodeOffset, i);
  const unsigned shown = nibbles[0] == 8 ? 7 : 5;
  bool decimal = true;
  for (unsigned i = 0; i < shown; ++i) decimal = decimal && nibbles[i] <= 9;
  if (decimal) return shown == 7 ? kLongCodes + Decimal(nibbles + 1, 6) : Decimal(nibbles, 5);
  std::uint32_t packed = 0;
  for (unsigned i = 0; i < shown; ++i) packed |= nibbles[i] << (4 * i);
  return kCodeNibbles + packed;
}

void WriteCode(RawRecord& raw, std::uint32_t key) {
  unsigned nibbles[kCodePositions];
  std::fill(std::begin(nibbles), std::end(nibbles), kFiller);
  if (key >= kCodeNibbles) {
    const std::uint32_t packed = key - kCodeNibbles;
    for (unsigned i = 0; i < 7; ++i) nibbles[i] = (packed >> (4 * i)) & 0xFu;
  } else {
    const bool long_code = key >= kLongCodes;
    std::uint32_t value = long_code ? key - kLongCodes : key;
    const unsigned count = long_code ? 6 : 5;
    for (unsigned i = count; i-- > 0; value /= 10) nibbles[i + (long_code ? 1 : 0)] = value % 10;
    if (long_code) nibbles[0] = 8;
  }
  for (unsigned i = 0; i < kCodePositions; ++i) SetNibble(raw, kCodeOffset, i, nibbles[i]);
}

void ReadNumber(const RawRecord& raw, ShownRecord& shown) {
  unsigned digits[kNumberShown];
  unsigned count = 0;
  bool decimal = true;
  for (unsigned i = 0; i < kNumberShown; ++i) {
    const unsigned nibble = Nibble(raw, kNumberOffset, i);
    if (nibble == kFiller) continue;  // an empty position never shows
    decimal = decimal && nibble <= 9;
    digits[count++] = nibble;
  }
  std::uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    value = decimal ? value * 10 + digits[i] : value | std::uint64_t{digits[i]} << (4 * i);
  }
  shown.number = value;
  shown.digits = static_cast<std::uint8_t>(count);
  shown.decimal = decimal;
}

std::uint32_t Load32(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint64_t Load64(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The usual record's code and number: the nibbles of each moved so that they read as one
// decimal value, leading zeros in front. Both lengths of code are worked out and one is taken,
// so that no branch depends on the record: codes of both lengths come mixed.
struct UsualNibbles {
  std::uint64_t number;     // the number's digits, after as many zeros as empty positions end it
  std::uint32_t code;       // a long code's six digits after the 8, or a short one's five
  std::uint32_t long_code;  // 1 for a long code, else 0
  unsigned digits;          // the number's
};

inline UsualNibbles UsualNibblesOf(const std::uint8_t* record) {
  UsualNibbles usual;
  const std::uint32_t code = Load32(record + kCodeOffset);
  usual.long_code = (code & 0xF) == 8 ? 1 : 0;
  const std::uint32_t kept = 0xFFFFFu | (0xF00000u & (0 - usual.long_code));
  usual.code = ((code >> (4 * usual.long_code)) & kept) << (12 - 4 * usual.long_code);
  const std::uint64_t number = Load64(record + kNumberOffset);
  // The empty positions at the end: the leading 1 bits, four to a position.
  const unsigned empty = static_cast<unsigned>(std::countl_one(number)) / 4;
  usual.digits = kNumberShown - empty;
  // No digits at all shift by none and are cleared.
  usual.number = (number << (4 * empty % 64)) & (0 - std::uint64_t{usual.digits != 0});
  return usual;
}

#if defined(__SSE2__) && defined(__x86_64__)
// The decimal values of the code's 8 nibbles and the number's 16, the first (lowest) of each
// the most significant; false when any of them is not a decimal digit. In lanes, each step a
// multiply-add of lanes twice as wide: pairs of digits, then fours, then eights; a third of
// the instructions it takes in words.
inline bool UsualValues(const UsualNibbles& usual, std::uint32_t& code, std::uint64_t& number) {
  const __m128i words = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(usual.number)),
                                           _mm_cvtsi32_si128(static_cast<int>(usual.code)));
  const __m128i low = _mm_and_si128(words, _mm_set1_epi8(0x0F));
  const __m128i high = _mm_and_si128(_mm_srli_epi16(words, 4), _mm_set1_epi8(0x0F));
  const __m128i number_digits = _mm_unpacklo_epi8(low, high);  // byte k: nibble k
  const __m128i code_digits = _mm_unpackhi_epi8(low, high);    // in bytes 0 to 7
  const __m128i nines = _mm_set1_epi8(9);
  const int odd = _mm_movemask_epi8(
      _mm_or_si128(_mm_cmpgt_epi8(number_digits, nines), _mm_cmpgt_epi8(code_digits, nines)));
  // In each pair of 16-bit lanes the first is the more significant: (10, 1), (100, 1), ...
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_set1_epi32(0x0001000A);
  const __m128i hundreds = _mm_set1_epi32(0x00010064);
  const __m128i number_pairs =
      _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(number_digits, zero), tens),
                      _mm_madd_epi16(_mm_unpackhi_epi8(number_digits, zero), tens));
  const __m128i code_pairs = _mm_madd_epi16(_mm_unpacklo_epi8(code_digits, zero), tens);
  const __m128i fours =
      _mm_packs_epi32(_mm_madd_epi16(number_pairs, hundreds),
                      _mm_madd_epi16(_mm_packs_epi32(code_pairs, code_pairs), hundreds));
  // The number's first eight, its last eight, the code's eight (twice).
  const __m128i eights = _mm_madd_epi16(fours, _mm_set1_epi32(0x00012710));
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  number = (both & 0xFFFFFFFFu) * 100'000'000 + (both >> 32);
  code = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(eights, eights)));
  return odd == 0;
}
#else
// Byte k of the result is nibble k of `nibbles`, the lowest first.
std::uint64_t SpreadNibbles(std::uint32_t nibbles) {
  std::uint64_t spread = nibbles;
  spread = (spread | (spread << 16)) & 0x0000FFFF0000FFFFull;
  spread = (spread | (spread << 8)) & 0x00FF00FF00FF00FFull;
  return (spread | (spread << 4)) & 0x0F0F0F0F0F0F0F0Full;
}

// Whether every byte (each at most 15) is a decimal digit: only 10 to 15 reach 0x80 when
// 0x76 is added.
bool AllDecimal(std::uint64_t bytes) { return ((bytes + 0x7676767676767676ull) & 0x8080808080808080ull) == 0; }

// The decimal value of eight digits, one a byte, the first (most significant) in byte 0.
std::uint64_t EightDigits(std::uint64_t bytes) {
  bytes = (bytes * 10 + (bytes >> 8)) & 0x00FF00FF00FF00FFull;
  bytes = (bytes * 100 + (bytes >> 16)) & 0x0000FFFF0000FFFFull;
  return (bytes * 10000 + (bytes >> 32)) & 0xFFFFFFFFull;
}

// The decimal values of the code's 8 nibbles and the number's 16, the first (lowest) of each
// the most significant; false when any of them is not a decimal digit.
inline bool UsualValues(const UsualNibbles& usual, std::uint32_t& code, std::uint64_t& number) {
  const std::uint64_t code_digits = SpreadNibbles(usual.code);
  const std::uint64_t high = SpreadNibbles(static_cast<std::uint32_t>(usual.number));
  const std::uint64_t low = SpreadNibbles(static_cast<std::uint32_t>(usual.number >> 32));
  number = EightDigits(high) * 100'000'000 + EightDigits(low);
  code = static_cast<std::uint32_t>(EightDigits(code_digits));
  return AllDecimal(code_digits) && AllDecimal(high) && AllDecimal(low);
}
#endif

// The code's key and the number of the usual record, whose shown nibbles are all decimal
// digits and whose number is followed by nothing but empty positions, as all but a few are;
// false for the others, whose code and number are to be read again nibble by nibble.
inline bool FastCodeAndNumber(const std::uint8_t* record, std::uint32_t& code,
                              std::uint64_t& number, unsigned& digits) {
  const UsualNibbles usual = UsualNibblesOf(record);
  const bool ok = UsualValues(usual, code, number);
  code += kLongCodes * usual.long_code;
  digits = usual.digits;
  return ok;
}

// Nibble k of the result is the low nibble of byte k of `bytes`.
std::uint32_t GatherNibbles(std::uint64_t bytes) {
  bytes = (bytes | (bytes >> 4)) & 0x00FF00FF00FF00FFull;
  bytes = (bytes | (bytes >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<std::uint32_t>(bytes | (bytes >> 16));
}

void Store32(std::uint8_t* bytes, std::uint32_t word) { std::memcpy(bytes, &word, sizeof word); }

// The code's 8 nibbles for a key of decimal digits; false for a key of nibbles.
bool FastCodeNibbles(std::uint32_t key, std::uint32_t& nibbles) {
  if (key >= kCodeNibbles) return false;
  if (key >= kLongCodes) {
    const std::uint32_t six = GatherNibbles(DigitBytes(key - kLongCodes) >> 16);
    nibbles = 8u | six << 4 | 0xF0000000u;
  } else {
    nibbles = GatherNibbles(DigitBytes(key) >> 24) | 0xFFF00000u;
  }
  return true;
}

// The number's first 16 positions: its digits, then empty ones.
std::uint64_t NumberNibbles(const ShownRecord& shown) {
  std::uint64_t digits = shown.number;
  if (shown.decimal) {
    // All 16 digits with leading zeros, then moved down so the number's own come first.
    const std::uint64_t high = DigitBytes(static_cast<std::uint32_t>(shown.number / 100'000'000));
    const std::uint64_t low = DigitBytes(static_cast<std::uint32_t>(shown.number % 100'000'000));
    const std::uint64_t all = GatherNibbles(high) | std::uint64_t{GatherNibbles(low)} << 32;
    digits = shown.digits == 0 ? 0 : all >> (4 * (kNumberShown - shown.digits));
  }
  return shown.digits == kNumberShown ? digits : digits | ~std::uint64_t{0} << (4 * shown.digits);
}

// ReadTimeStamp's bits, the words swapped in one rotation.
std::uint32_t Stamp(const std::uint8_t* record, std::size_t offset) {
  return std::rotl(Load32(record + offset), 16);
}

// The 16 digit characters of `value` (< 10^16), the first 8 in `high`, the first lowest.
void SixteenDigitChars(std::uint64_t value, std::uint64_t& high, std::uint64_t& low) {
  const auto upper = static_cast<std::uint32_t>(value / 100'000'000);
  const auto lower = static_cast<std::uint32_t>(value % 100'000'000);
#if defined(__SSE2__) && defined(__x86_64__)
  // Both halves at once, in lanes of 16 bits: fewer instructions than two DigitBytes, and
  // a line of Find has many to do. Each half is split into two groups of four digits, each
  // group copied into four lanes that take its first 1, 2, 3 and 4 digits by multiplying
  // (a reciprocal, then a power of two), and each lane less ten times the one before it is
  // one digit.
  const __m128i halves = _mm_setr_epi32(static_cast<int>(upper), 0, static_cast<int>(lower), 0);
  const __m128i fours =
      _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i rests = _mm_sub_epi32(halves, _mm_mul_epu32(fours, _mm_set1_epi32(10000)));
  const __m128i groups = _mm_slli_epi16(_mm_or_si128(fours, _mm_slli_epi64(rests, 16)), 2);
  const auto digits = [](__m128i lanes) {
    const __m128i reciprocals =
        _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
    const __m128i shifts =
        _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
    const __m128i leading = _mm_mulhi_epu16(_mm_mulhi_epu16(lanes, reciprocals), shifts);
    return _mm_sub_epi16(leading, _mm_slli_epi64(_mm_mullo_epi16(leading, _mm_set1_epi16(10)), 16));
  };
  const __m128i first = _mm_unpacklo_epi16(groups, groups);
  const __m128i second = _mm_unpackhi_epi16(groups, groups);
  const __m128i chars = _mm_add_epi8(_mm_packus_epi16(digits(_mm_unpacklo_epi32(first, first)),
                                                      digits(_mm_unpacklo_epi32(second, second))),
                                     _mm_set1_epi8('0'));
  high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(chars));
  low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(chars, chars)));
#else
  high = DigitBytes(upper) + kZeroChars;
  low = DigitBytes(lower) + kZeroChars;
#endif
}

}  // namespace

ShownRecord ShownOf(const RawRecord& raw) {
  ShownRecord shown;
  unsigned digits = 0;
  if (FastCodeAndNumber(raw.bytes.data(), shown.code, shown.number, digits)) {
    shown.digits = static_cast<std::uint8_t>(digits);
  } else {
    shown.code = CodeKey(raw);
    ReadNumber(raw, shown);
  }
  shown.start = Stamp(raw.bytes.data(), kStartStampOffset);
  shown.duration = Stamp(raw.bytes.data(), kEndStampOffset) - shown.start;
  return shown;
}

// One loop of the usual records, inlined, without a branch on any of them: the few of another
// kind are noted in a mask and done again one by one afterwards.
void ShownColumnsOf(const RawRecord* raws, ShownColumns& out) {
  static_assert(kShownColumns <= 64, "one bit of the mask a record");
  std::uint64_t unusual = 0;
  for (unsigned j = 0; j < kShownColumns; ++j) {
    const std::uint8_t* record = raws[j].bytes.data();
    unsigned digits = 0;
    const bool usual = FastCodeAndNumber(record, out.code[j], out.number[j], digits);
    out.digits[j] = static_cast<std::uint8_t>(digits);
    out.decimal[j] = 1;
    out.start[j] = Stamp(record, kStartStampOffset);
    out.duration[j] = Stamp(record, kEndStampOffset) - out.start[j];
    unusual |= std::uint64_t{!usual} << j;
  }
  for (; unusual != 0; unusual &= unusual - 1) {
    const auto j = static_cast<unsigned>(std::countr_zero(unusual));
    const ShownRecord shown = ShownOf(raws[j]);
    out.code[j] = shown.code;
    out.number[j] = shown.number;
    out.digits[j] = shown.digits;
    out.decimal[j] = shown.decimal ? 1 : 0;
  }
}

#if defined(__SSE2__) && defined(__x86_64__)
// Four records at a time: a duration's characters are its sign and one digit more than the
// powers of ten (10 to 10^9) its magnitude reaches, counted by compares, which need no
// table; the number's column is at least its width.
void FixedWidthLineLengths(const ShownColumns& shown, std::int64_t* lengths) {
  static_assert(kShownColumns % 4 == 0);
  // The columns of every line, but the number's, and a duration's first character.
  const auto others = static_cast<int>(FixedWidthLineLength(0, 0) - kNumberWidth);
  constexpr std::uint32_t kFlip = 0x80000000u;  // compares of magnitudes as signed values
  __m128i below[9];
  std::uint32_t power = 10;
  for (__m128i& lane : below) {
    lane = _mm_set1_epi32(static_cast<int>((power - 1) ^ kFlip));
    power *= 10;
  }
  const __m128i zero = _mm_setzero_si128();
  for (unsigned j = 0; j < kShownColumns; j += 4) {
    const __m128i duration = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&shown.duration[j]));
    const __m128i sign = _mm_srai_epi32(duration, 31);
    const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(duration, sign), sign);
    const __m128i flipped = _mm_xor_si128(magnitude, _mm_set1_epi32(static_cast<int>(kFlip)));
    __m128i chars = _mm_sub_epi32(_mm_set1_epi32(others), sign);
    for (const __m128i& lane : below) chars = _mm_sub_epi32(chars, _mm_cmpgt_epi32(flipped, lane));
    const __m128i digits =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Load32(&shown.digits[j]))), zero);
    const __m128i column = _mm_max_epi16(digits, _mm_set1_epi16(static_cast<short>(kNumberWidth)));
    chars = _mm_add_epi32(chars, _mm_unpacklo_epi16(column, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lengths + j), _mm_unpacklo_epi32(chars, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lengths + j + 2), _mm_unpackhi_epi32(chars, zero));
  }
}
#else
void FixedWidthLineLengths(const ShownColumns& shown, std::int64_t* lengths) {
  for (unsigned j = 0; j < kShownColumns; ++j) {
    lengths[j] = static_cast<std::int64_t>(
        FixedWidthLineLength(shown.digits[j], static_cast<std::int32_t>(shown.duration[j])));
  }
}
#endif

// Word stores, no nibble at a time: lines are rendered from these.
RawRecord RawOf(const ShownRecord& shown) {
  RawRecord raw;
  std::uint32_t code = 0;
  if (FastCodeNibbles(shown.code, code)) {
    Store32(&raw.bytes[kCodeOffset], code);
  } else {
    WriteCode(raw, shown.code);
  }
  const std::uint64_t number = NumberNibbles(shown);
  std::memcpy(&raw.bytes[kNumberOffset], &number, sizeof number);
  raw.bytes[kNumberOffset + kNumberShown / 2] = 0xFF;  // the two positions never shown
  Store32(&raw.bytes[kStartStampOffset], std::rotl(shown.start, 16));
  Store32(&raw.bytes[kEndStampOffset], std::rotl(shown.start + shown.duration, 16));
  return raw;
}

// Digit characters of a decimal value are its DigitBytes plus '0' in each byte; anything else
// (a code of other nibbles, a short code whose first digit is 8, which the bytes would read
// as a long code) goes through the record's bytes. The characters are moved into place in
// registers: neither a copy of a length known only at run time nor a load from where the
// characters were just stored (which the processor cannot forward) comes in the way.
bool DecimalCharsOf(const ShownRecord& shown, ShownChars& out) {
  const bool short_code = shown.code < kLongCodes && shown.code / 10'000 != 8;
  const bool long_code = shown.code >= kLongCodes && shown.code < kCodeNibbles;
  if (!shown.decimal || !(short_code || long_code)) return false;
  // Masks rather than branches here and below: which kind comes next is anybody's guess,
  // and a wrong guess costs more than the work of both ways.
  const std::uint64_t long_mask = 0 - std::uint64_t{long_code};
  const std::uint64_t code =
      DigitBytes(shown.code - (kLongCodes & static_cast<std::uint32_t>(long_mask))) + kZeroChars;
  // A long code is "8" and the value's last six digits; a short one its last five.
  out.code =
      ((((code >> 8) & ~std::uint64_t{0xFF}) | '8') & long_mask) | ((code >> 24) & ~long_mask);
  out.code_length = 5 + 2 * static_cast<unsigned>(long_code);
  // The 16 digit characters as two words; the number's own are the last `digits` of them,
  // moved down by `skip` bytes: by skip % 8 bytes across both words, then by a whole word
  // when skip >= 8. Without a branch: the count of digits varies from record to record.
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  SixteenDigitChars(shown.number, high, low);
  const unsigned skip = kNumberShown - shown.digits;
  const unsigned bits = 8 * (skip % 8);
  // Two shifts, so that a shift by 64 (bits = 0) is none of either.
  const std::uint64_t first = high >> bits | (low << 1) << (63 - bits);
  const std::uint64_t second = low >> bits;
  const std::uint64_t within_first = 0 - std::uint64_t{skip < 8};
  const std::uint64_t within_second = 0 - std::uint64_t{skip >= 8 && skip < 16};
  out.number[0] = (first & within_first) | (second & within_second);
  out.number[1] = second & within_first;
  out.number_length = shown.digits;
  return true;
}

// Stored with fixed-size copies into strings resized first: a reused string keeps its buffer.
void DecodeShown(const ShownRecord& shown, DecodedRecord& out) {
  ShownChars chars;
  if (!DecimalCharsOf(shown, chars)) return DecodeRecord(RawOf(shown), out);
  out.Code.resize(8);
  std::memcpy(out.Code.data(), &chars.code, 8);
  out.Code.resize(chars.code_length);
  out.Number.resize(kNumberShown);
  std::memcpy(out.Number.data(), chars.number, sizeof chars.number);
  out.Number.resize(chars.number_length);
  const auto start = static_cast<std::int32_t>(shown.start);
  out.StartTime = RecordTimeToDateTime(start);
  out.EndTime = RecordTimeToDateTime(static_cast<std::int32_t>(shown.start + shown.duration));
  out.Duration = static_cast<std::int32_t>(shown.duration);
}

}  // namespace tirview::detail
