#pragma once
// Filtering the text area's document: every line that holds a text, and their total duration.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tirview/core/document/document.h"

namespace tirview {

/// The lines a filter kept and what they add up to.
struct FilterResult {
  /// The numbers of the matching lines, in order.
  std::vector<std::int64_t> lines;
  /// The sum of the durations of the matching lines that are record lines, in seconds.
  std::int64_t duration = 0;
};

/// Called after each batch of lines with the number of lines looked at so far, on the calling
/// thread and while no other thread reads the document, so it may handle events; returning
/// false abandons the filter. Should it change the document, the filter ends as abandoned.
using FilterProgress = std::function<bool(std::int64_t lines_done)>;

/// Every line among [first, last) (clamped to the lines) that contains `needle`, letters of
/// either case matching unless `case_sensitive`; nothing when abandoned. An empty needle, or
/// one holding a line break, matches no line. A large range is read on several threads: the
/// document must not change outside `progress` until this returns.
std::optional<FilterResult> FilterLines(const TextDocument& document, std::u16string_view needle,
                                        bool case_sensitive, std::int64_t first,
                                        std::int64_t last, const FilterProgress& progress = {});

/// The bar's summary of a filter, in UTF-8: "Строк: 1 234, длительность: 5 d 03:20:11" (the
/// count grouped by thousands with spaces; the duration always as days, then hours, minutes
/// and seconds, with a leading "-" when the sum is negative).
std::string FilterSummary(std::int64_t lines, std::int64_t seconds);

/// The duration a line shows when it has the form of a record line (at least four " | "
/// separators, then a whole number of seconds with an optional leading "-"), else nothing.
std::optional<std::int64_t> LineDuration(std::u16string_view line);

}  // namespace tirview
