#include "find_needle.h"

#include <array>
#include <bitset>

#include "tirview/core/document_find.h"
#include "tirview/core/text.h"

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

void AppendUtf8(char16_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c < 0xE000; }

// Whether the folded bytes of `text` at `at` are `needle`, which is folded ASCII.
bool FoldedEqualAt(std::string_view text, std::size_t at, std::string_view needle,
                   const std::array<unsigned char, 256>& fold) {
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if (fold[static_cast<unsigned char>(text[at + k])] != static_cast<unsigned char>(needle[k]))
      return false;
  }
  return true;
}

// Finds a folded ASCII needle in UTF-8 text without folding the text: the first byte is
// looked for in either case, the rest compared folded.
std::size_t FindFoldedAscii(std::string_view text, std::string_view needle, bool forward) {
  if (needle.size() > text.size()) return std::string_view::npos;
  const std::array<unsigned char, 256>& fold = ByteFold();
  const auto first = static_cast<unsigned char>(needle[0]);
  const std::size_t last_start = text.size() - needle.size();
  for (std::size_t i = 0; i <= last_start; ++i) {
    const std::size_t at = forward ? i : last_start - i;
    if (fold[static_cast<unsigned char>(text[at])] == first &&
        FoldedEqualAt(text, at, needle, fold)) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

FindNeedle::FindNeedle(std::u16string_view needle, bool case_sensitive) : utf16_(needle) {
  for (char16_t& c : utf16_) {
    if (!case_sensitive) {
      c = FoldCase(c);
      fold_text_ = fold_text_ || FoldTargets().test(c);
    }
    ascii_ = ascii_ && c < 0x80;
    utf8_usable_ = utf8_usable_ && !IsSurrogate(c) && c != 0xFFFD;
  }
  if (utf8_usable_) {
    for (const char16_t c : utf16_) AppendUtf8(c, utf8_);
  }
}

std::size_t FindNeedle::In(std::u16string_view text, bool forward, std::u16string& scratch) const {
  if (!fold_text_) return Search(text, forward);
  scratch.assign(text);
  Fold(scratch);
  return Search(scratch, forward);
}

std::size_t FindNeedle::Search(std::u16string_view text, bool forward) const {
  return forward ? text.find(utf16_) : text.rfind(utf16_);
}

void FindNeedle::Fold(std::u16string& text) {
  for (char16_t& c : text) c = FoldCase(c);
}

// A UTF-8 needle matches the bytes of a line exactly where the UTF-16 needle matches its
// conversion: a match starts on a byte that starts a character, and a well-formed sequence
// converts the same wherever it stands. Columns are then counted over the bytes before it.
std::optional<std::int64_t> FindNeedle::InUtf8Line(std::string_view line, bool forward,
                                                   std::u16string& scratch) const {
  std::size_t at = std::string_view::npos;
  if (!utf8_usable_ || (fold_text_ && !ascii_ && !IsAscii(line))) {
    scratch.clear();
    AppendUtf16(line, scratch);
    if (fold_text_) Fold(scratch);
    at = Search(scratch, forward);
    if (at == std::u16string_view::npos) return std::nullopt;
    return static_cast<std::int64_t>(at);
  }
  const std::string_view text = line;
  if (!fold_text_) {
    at = forward ? text.find(utf8_) : text.rfind(utf8_);
  } else if (ascii_) {
    at = FindFoldedAscii(text, utf8_, forward);
  }  // else a needle with non-ASCII letters, and a line of ASCII: no match
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<std::int64_t>(Utf16Length(text.substr(0, at)));
}

}  // namespace tirview::detail
