#pragma once
// Finding text in the text area's document.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tirview/core/document/document.h"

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

/// Called every 65,536 lines of a search with the number of lines looked at so far, on the
/// searching thread and while no other thread reads the document, so it may handle events;
/// returning false abandons the search. Should it change the document and return true, the
/// search ends as abandoned all the same.
using FindProgress = std::function<bool(std::int64_t lines_done)>;

/// The first match of `needle` after `from` (forward: starting at or after it; backward:
/// ending at or before it), going round the text once; nothing when there is none, when
/// `needle` is empty or holds a line break, or when the search was abandoned. A large
/// document is read on several threads at once: outside `progress` it must not change, and
/// no other thread may read it, until the search returns.
std::optional<FindResult> FindText(const TextDocument& document, std::u16string_view needle,
                                   TextPosition from, const FindOptions& options,
                                   const FindProgress& progress = {});

/// `c` case-folded as Qt's Unicode tables fold it (simple folding); other characters unchanged.
char16_t FoldCase(char16_t c);

}  // namespace tirview
