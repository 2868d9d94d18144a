/*
 * Holds the lines of a document that match a query and keeps them current as lines are added. Run
 * filters the whole document and, on success, replaces the query, result and revision together.
 * DocumentChanged then hands added lines to Added, which filters just those and merges them in;
 * other changes end the following until a Run succeeds again. Observers are told after the result
 * is updated.
 */
#include "tirview/core/search/filtered_lines.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tirview {

FilteredLines::FilteredLines(TextDocument& document) : document_(document) {
  document_.Subscribe(this);
}

FilteredLines::~FilteredLines() { document_.Unsubscribe(this); }

bool FilteredLines::Run(std::u16string_view query, bool case_sensitive,
                        const FilterProgress& progress) {
  const std::uint64_t revision = document_.Revision();
  std::optional<FilterResult> result;
  // The progress callback may let the document change during the run; with this set,
  // DocumentChanged stops following instead of merging into the old result.
  running_ = true;
  try {
    result = FilterLines(document_, query, case_sensitive, 0, document_.LineCount(), progress);
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
  if (!result || document_.Revision() != revision) return false;
  query_.assign(query);
  case_sensitive_ = case_sensitive;
  active_ = true;
  following_ = true;
  result_ = std::move(*result);
  revision_ = revision;
  Tell({FilteredChange::Kind::kReplaced, 0, static_cast<std::int64_t>(result_.lines.size())});
  return true;
}

void FilteredLines::Clear() {
  query_.clear();
  active_ = false;
  following_ = false;
  result_ = {};
  Tell({FilteredChange::Kind::kReplaced, 0, 0});
}

void FilteredLines::Subscribe(FilteredLinesObserver* observer) { observers_.push_back(observer); }

void FilteredLines::Unsubscribe(FilteredLinesObserver* observer) {
  std::erase(observers_, observer);
}

// Records added after a filter are filtered alone, as they come; an edit would need every
// line it touched looked at again, and an undo may put back millions: those wait for the
// next run, which whoever shows the lines starts once the change is over.
void FilteredLines::DocumentChanged(const DocumentChange& change) {
  if (!active_) return;
  if (change.kind == ChangeKind::kReset) {
    following_ = false;
    result_ = {};
    Tell({FilteredChange::Kind::kReplaced, 0, 0});
    return;
  }
  if (change.kind == ChangeKind::kAppended && following_ && !running_ && change.lines_removed == 0)
    return Added(change.first_line, change.lines_added);
  following_ = false;
}

void FilteredLines::Added(std::int64_t first_line, std::int64_t count) {
  const std::optional<FilterResult> added =
      FilterLines(document_, query_, case_sensitive_, first_line, first_line + count);
  if (!added) return;
  std::vector<std::int64_t>& lines = result_.lines;
  const auto at = std::lower_bound(lines.begin(), lines.end(), first_line);
  // Later matches move before the insertion, as the new ones already carry final numbers: with {2,
  // 5, 9} and 3 lines added at 5, a match at 6 gives {2, 6, 8, 12} and row 1.
  for (auto it = at; it != lines.end(); ++it) *it += count;
  const auto row = static_cast<std::int64_t>(at - lines.begin());
  lines.insert(at, added->lines.begin(), added->lines.end());
  result_.duration += added->duration;
  revision_ = document_.Revision();
  Tell({FilteredChange::Kind::kInserted, row, static_cast<std::int64_t>(added->lines.size())});
}

void FilteredLines::Tell(const FilteredChange& change) const {
  // Observers must not subscribe or unsubscribe during this call, which would alter the vector
  // being walked.
  for (FilteredLinesObserver* observer : observers_) observer->FilteredLinesChanged(change);
}

}  // namespace tirview
