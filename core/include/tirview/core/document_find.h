#pragma once
// Finding text in the text area's document.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tirview/core/document.h"

namespace tirview {

/// How to look for a text.
struct FindOptions {
  bool forward = true;          ///< towards the end; otherwise towards the start
  bool case_sensitive = false;  ///< otherwise letters match whatever their case
};

/// A match and whether the search went round the end (or the start) to reach it.
struct FindResult {
  TextRange range;
  bool wrapped = false;
};

/// Called now and then during a long search with the number of lines looked at so far;
/// returning false abandons the search.
using FindProgress = std::function<bool(std::int64_t lines_done)>;

/// The first match of `needle` after `from` (forward: starting at or after it; backward:
/// ending at or before it), going round the text once; nothing when there is none, when
/// `needle` is empty or holds a line break, or when `progress` abandoned the search.
std::optional<FindResult> FindText(const TextDocument& document, std::u16string_view needle,
                                   TextPosition from, const FindOptions& options,
                                   const FindProgress& progress = {});

/// `c` in lower case, for Latin and Cyrillic letters; other characters unchanged.
char16_t FoldCase(char16_t c);

}  // namespace tirview
