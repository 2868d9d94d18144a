#pragma once
// The text looked for by Find, ready to be matched in UTF-16 text and in UTF-8 record lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirview::detail {

/// A needle (no line break in it) and how its case is matched. Const and shared by the
/// threads of one search; each thread brings its own scratch strings.
class FindNeedle {
 public:
  FindNeedle(std::u16string_view needle, bool case_sensitive);

  /// The length of a match in UTF-16 code units.
  std::int64_t Length() const { return static_cast<std::int64_t>(utf16_.size()); }

  /// Where the first (forward) or the last match in `text` begins, or npos.
  std::size_t In(std::u16string_view text, bool forward) const;

  /// The column, in UTF-16 code units, of the first (forward) or the last match in the UTF-8
  /// line `line`; `scratch` serves lines it must convert.
  std::optional<std::int64_t> InUtf8Line(std::string_view line, bool forward,
                                         std::u16string& scratch) const;

  /// Whether letters match only in their own case.
  bool CaseSensitive() const { return case_sensitive_; }

  /// Whether Utf8() is the needle: it holds no surrogate and no U+FFFD.
  bool Utf8Usable() const { return utf8_usable_; }

  /// The needle in UTF-8, folded unless the case is matched (when Utf8Usable()).
  std::string_view Utf8() const { return utf8_; }

  /// Whether no ASCII line holds a match: folding keeps ASCII within ASCII.
  bool NeverInAscii() const { return !ascii_; }

  /// Whether InUtf8Lines finds matches in lines of any characters, not only in ASCII ones.
  bool InAnyUtf8Lines() const { return utf8_usable_ && (!fold_text_ || ascii_) && !wide_match_; }

  /// Where, in bytes, the first (forward) or the last match in `lines` begins, or npos:
  /// UTF-8 lines one after another, each but perhaps the last ended by '\n', all ASCII
  /// unless InAnyUtf8Lines(). The match is the one InUtf8Line finds in the first (the
  /// last) of them that holds one.
  std::size_t InUtf8Lines(std::string_view lines, bool forward) const;

 private:
  // The first or the last place of utf8_ in `text`, folded as the needle is.
  template <bool kEitherCase>
  std::size_t InBytes(std::string_view text, bool forward) const;
  // Whether the bytes at `at` are utf8_, folded as the needle is.
  bool BytesAt(const char* at) const;

  std::u16string utf16_;  // folded unless the case is matched
  std::string utf8_;      // utf16_ in UTF-8, when utf8_usable_
  bool case_sensitive_;
  // Some character of the needle also matches another one: text must be folded to compare.
  bool fold_text_ = false;
  // Every character is ASCII: only the ASCII letters of a line need folding.
  bool ascii_ = true;
  // Some ASCII character of the needle is what a non-ASCII one folds to as well.
  bool wide_match_ = false;
  // No surrogate and no U+FFFD: a match in the UTF-8 bytes is exactly a match in UTF-16.
  bool utf8_usable_ = true;
  // The first and the last byte of utf8_ repeated eight times, then the same in the other
  // case when either_case_.
  std::array<std::uint64_t, 2> first_{};
  std::array<std::uint64_t, 2> last_{};
  bool either_case_ = false;
};

}  // namespace tirview::detail
