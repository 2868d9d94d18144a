#include "search/find_needle.h"

#include <array>
#include <bit>
#include <bitset>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tirview/core/search/document_find.h"
#include "tirview/core/record/text.h"

namespace tirview {

namespace {
#include "case_fold_table.inc"
}  // namespace

// Defined beside the needle, whose loops call it for every character, so they may inline it.
// ASCII, most of every search, skips the table.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return static_cast<char16_t>(c + kFoldDeltas[kFoldPages[c >> 8]][c & 0xFF]);
}

}  // namespace tirview

namespace tirview::detail {
namespace {

// The characters that another character folds to: only these make folding matter.
const std::bitset<0x10000>& FoldTargets() {
  static const std::bitset<0x10000> targets = [] {
    std::bitset<0x10000> set;
    for (char32_t c = 0; c < 0x10000; ++c) {
      const char16_t folded = FoldCase(static_cast<char16_t>(c));
      if (folded != c) set.set(folded);
    }
    return set;
  }();
  return targets;
}

// FoldCase of every byte: ASCII folds to ASCII, and a byte of a longer UTF-8 sequence stays
// itself, so an ASCII needle compares with any UTF-8 line byte by byte.
const std::array<unsigned char, 256>& ByteFold() {
  static const std::array<unsigned char, 256> fold = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
      table[b] = static_cast<unsigned char>(b < 0x80 ? FoldCase(static_cast<char16_t>(b)) : b);
    }
    return table;
  }();
  return fold;
}

// The ASCII characters a non-ASCII one folds to too (k of the Kelvin sign, s of the long s):
// a needle holding one may match a line that is not ASCII where its bytes do not.
const std::bitset<0x80>& WideFoldTargets() {
  static const std::bitset<0x80> targets = [] {
    std::bitset<0x80> set;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      const char16_t folded = FoldCase(static_cast<char16_t>(c));
      if (folded < 0x80) set.set(folded);
    }
    return set;
  }();
  return targets;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c < 0xE000; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Where the low surrogates after `high` fold, or null when no pair led by it folds.
const char16_t* LowFoldsAfter(char16_t high) {
  for (std::size_t k = 0; k < std::size(kFoldHighs); ++k)
    if (kFoldHighs[k] == high) return kFoldLows[k];
  return nullptr;
}

// `low`, the second half of a pair led by `high`, folded; a letter beyond U+FFFF keeps its
// high surrogate when folded.
char16_t FoldLow(char16_t high, char16_t low) {
  const char16_t* deltas = LowFoldsAfter(high);
  return deltas ? static_cast<char16_t>(low + deltas[low - 0xDC00]) : low;
}

constexpr std::uint64_t kLowBits = 0x0101010101010101ull;

// 0x80 in each byte of `word` that equals the byte repeated in `pattern` (and perhaps in a
// byte above such a one: every candidate is checked anyway).
std::uint64_t EqualBytes(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return (x - kLowBits) & ~x & (kLowBits << 7);
}

std::uint64_t Load(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The byte that folds to `folded` besides itself, or `folded` when there is none.
unsigned char OtherCase(unsigned char folded) {
  const std::array<unsigned char, 256>& fold = ByteFold();
  for (unsigned b = 0; b < 256; ++b) {
    if (b != folded && fold[b] == folded) return static_cast<unsigned char>(b);
  }
  return folded;
}

}  // namespace

FindNeedle::FindNeedle(std::u16string_view needle, bool case_sensitive)
    : utf16_(needle), case_sensitive_(case_sensitive) {
  for (std::size_t k = 0; k < utf16_.size(); ++k) {
    char16_t& c = utf16_[k];
    if (!case_sensitive) {
      if (k > 0 && IsLowSurrogate(c) && IsHighSurrogate(utf16_[k - 1])) {
        c = FoldLow(utf16_[k - 1], c);
        fold_text_ = fold_text_ || LowFoldsAfter(utf16_[k - 1]) != nullptr;
      } else {
        c = FoldCase(c);
        fold_text_ = fold_text_ || FoldTargets().test(c);
      }
    }
    ascii_ = ascii_ && c < 0x80;
    wide_match_ = wide_match_ || (!case_sensitive && c < 0x80 && WideFoldTargets().test(c));
    utf8_usable_ = utf8_usable_ && !IsSurrogate(c) && c != 0xFFFD;
  }
  if (!utf8_usable_) return;
  // No surrogate is left here, so the text converts character by character.
  AppendUtf8(utf16_, utf8_);
  const auto first = static_cast<unsigned char>(utf8_.front());
  const auto last = static_cast<unsigned char>(utf8_.back());
  if (fold_text_) {
    first_[1] = OtherCase(first) * kLowBits;
    last_[1] = OtherCase(last) * kLowBits;
    either_case_ = true;
  }
  first_[0] = first * kLowBits;
  last_[0] = last * kLowBits;
}

bool FindNeedle::BytesAt(const char* at) const {
  if (!fold_text_) return std::memcmp(at, utf8_.data(), utf8_.size()) == 0;
  const std::array<unsigned char, 256>& fold = ByteFold();
  for (std::size_t k = 0; k < utf8_.size(); ++k) {
    if (fold[static_cast<unsigned char>(at[k])] != static_cast<unsigned char>(utf8_[k]))
      return false;
  }
  return true;
}

// Eight starts at a time: a start is a candidate when its byte and the byte where the match
// would end both fit the needle's (in either case); only candidates are compared whole. The
// last eight starts are read as one more word that may overlap the one before. Lines are
// short, so going backward takes the last match of a forward pass.
template <bool kEitherCase>
std::size_t FindNeedle::InBytes(std::string_view text, bool forward) const {
  const std::size_t length = utf8_.size();
  if (length > text.size()) return std::string_view::npos;
  const std::size_t starts = text.size() - length + 1;
  const char* data = text.data();
  const std::uint64_t first = first_[0];
  const std::uint64_t last = last_[0];
  const std::uint64_t other_first = first_[1];
  const std::uint64_t other_last = last_[1];
  const auto candidates_at = [&](std::size_t at) {
    const std::uint64_t heads = Load(data + at);
    const std::uint64_t tails = Load(data + at + length - 1);
    std::uint64_t head_fits = EqualBytes(heads, first);
    std::uint64_t tail_fits = EqualBytes(tails, last);
    if constexpr (kEitherCase) {
      head_fits |= EqualBytes(heads, other_first);
      tail_fits |= EqualBytes(tails, other_last);
    }
    return head_fits & tail_fits;
  };
  std::size_t found = std::string_view::npos;
#if defined(__SSE2__)
  // The same, sixteen starts at a time: every x86-64 processor has the instructions.
  if (starts >= 16) {
    const __m128i first16 = _mm_set1_epi8(static_cast<char>(first));
    const __m128i last16 = _mm_set1_epi8(static_cast<char>(last));
    const __m128i other_first16 = _mm_set1_epi8(static_cast<char>(other_first));
    const __m128i other_last16 = _mm_set1_epi8(static_cast<char>(other_last));
    for (std::size_t at = 0; at < starts; at += 16) {
      unsigned unseen = 0xFFFF;
      if (at + 16 > starts) {
        const std::size_t back = at + 16 - starts;
        at -= back;
        unseen = (unseen << back) & 0xFFFF;
      }
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i tails =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
      __m128i head_fits = _mm_cmpeq_epi8(heads, first16);
      __m128i tail_fits = _mm_cmpeq_epi8(tails, last16);
      if constexpr (kEitherCase) {
        head_fits = _mm_or_si128(head_fits, _mm_cmpeq_epi8(heads, other_first16));
        tail_fits = _mm_or_si128(tail_fits, _mm_cmpeq_epi8(tails, other_last16));
      }
      auto candidates =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head_fits, tail_fits))) & unseen;
      for (; candidates != 0; candidates &= candidates - 1) {
        const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(candidates));
        if (!BytesAt(data + start)) continue;
        if (forward) return start;
        found = start;
      }
    }
    return found;
  }
#endif
  if (std::endian::native != std::endian::little || starts < 8) {
    for (std::size_t at = 0; at < starts; ++at) {
      if (!BytesAt(data + at)) continue;
      if (forward) return at;
      found = at;
    }
    return found;
  }
  for (std::size_t at = 0; at < starts; at += 8) {
    std::uint64_t unseen = ~std::uint64_t{0};
    if (at + 8 > starts) {  // the last word, moved back: its first starts were looked at
      const std::size_t back = at + 8 - starts;
      at -= back;
      unseen <<= 8 * back;
    }
    for (std::uint64_t candidates = candidates_at(at) & unseen; candidates != 0;
         candidates &= candidates - 1) {
      const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(candidates)) / 8;
      if (!BytesAt(data + start)) continue;
      if (forward) return start;
      found = start;
    }
  }
  return found;
}

// Folding on the fly spares a folded copy of the text, which for a block of typed lines may
// be large.
std::size_t FindNeedle::In(std::u16string_view text, bool forward) const {
  if (!fold_text_) return forward ? text.find(utf16_) : text.rfind(utf16_);
  const std::size_t length = utf16_.size();
  if (length > text.size()) return std::u16string_view::npos;
  const std::size_t starts = text.size() - length + 1;
  // A low surrogate folds by the high one before it, the needle's as the text's.
  const auto fits = [&](std::size_t at) {
    for (std::size_t k = 0; k < length; ++k) {
      const char16_t c = text[at + k];
      const bool second_half = k > 0 && IsLowSurrogate(c) && IsHighSurrogate(text[at + k - 1]);
      if ((second_half ? FoldLow(text[at + k - 1], c) : FoldCase(c)) != utf16_[k]) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < starts; ++i) {
    const std::size_t at = forward ? i : starts - 1 - i;
    if (fits(at)) return at;
  }
  return std::u16string_view::npos;
}

// A UTF-8 needle matches the bytes of a line exactly where the UTF-16 needle matches its
// conversion: a match starts on a byte that starts a character, and a well-formed sequence
// converts the same wherever it stands. Columns are then counted over the bytes before it.
// Folding keeps ASCII within ASCII, so an ASCII line never holds a needle that is not; the
// few letters beyond ASCII that fold into it send their lines through UTF-16.
std::optional<std::int64_t> FindNeedle::InUtf8Line(std::string_view line, bool forward,
                                                   std::u16string& scratch) const {
  if (!ascii_ && IsAscii(line)) return std::nullopt;
  std::size_t at = std::string_view::npos;
  if (utf8_usable_ && (!fold_text_ || ascii_) && !(wide_match_ && !IsAscii(line))) {
    at = either_case_ ? InBytes<true>(line, forward) : InBytes<false>(line, forward);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<std::int64_t>(Utf16Length(line.substr(0, at)));
  }
  scratch.clear();
  AppendUtf16(line, scratch);
  at = In(scratch, forward);
  if (at == std::u16string_view::npos) return std::nullopt;
  return static_cast<std::int64_t>(at);
}

// No match holds a line break, so the first match of the bytes lies in the first line that
// holds one and is the first there, and the last is the last one of the last such line. Of
// lines that are all ASCII, only an ASCII needle matches any, and InUtf8Line compares such a
// line's bytes; InAnyUtf8Lines() says when it compares the bytes of any line.
std::size_t FindNeedle::InUtf8Lines(std::string_view lines, bool forward) const {
  if (!utf8_usable_ || (fold_text_ && !ascii_)) return std::string_view::npos;
  return either_case_ ? InBytes<true>(lines, forward) : InBytes<false>(lines, forward);
}

}  // namespace tirview::detail
