#pragma once
// The filter's lines: the text they were kept by, the lines of a document that hold it, their
// total duration and the revision of the document they reflect, kept up as records are added.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tirview/core/document/document.h"
#include "tirview/core/search/document_filter.h"

namespace tirview {

/// What became of the filtered lines.
struct FilteredChange {
  enum class Kind {
    kReplaced,  ///< every line is new (a filter ran, was cleared, the document was emptied)
    kInserted,  ///< rows [first_row, first_row + rows_added) joined, later rows moved down
  };
  Kind kind = Kind::kReplaced;
  std::int64_t first_row = 0;
  std::int64_t rows_added = 0;
};

/// Hears what became of the filtered lines it subscribes to.
class FilteredLinesObserver {
 public:
  /// Called after each change of the lines.
  virtual void FilteredLinesChanged(const FilteredChange& change) = 0;

 protected:
  ~FilteredLinesObserver() = default;
};

/// The lines of a document that hold a text. Record lines added to the document are filtered
/// as they come and join the lines in place; any other change leaves the lines as they were,
/// out of date (IsCurrent() is false), until the filter runs again.
class FilteredLines : private DocumentObserver {
 public:
  /// No text, no lines, over `document`, which must outlive this.
  explicit FilteredLines(TextDocument& document);
  ~FilteredLines();
  FilteredLines(const FilteredLines&) = delete;
  FilteredLines& operator=(const FilteredLines&) = delete;

  /// Keeps every line of the document that holds `query` (FilterLines); true once done, false
  /// when `progress` abandoned it or the document changed meanwhile, the lines as they were.
  bool Run(std::u16string_view query, bool case_sensitive, const FilterProgress& progress = {});
  /// Forgets the text and the lines.
  void Clear();

  /// Whether a text is applied (a filter ran and was not cleared since).
  bool IsActive() const { return active_; }
  /// The text the lines were kept by.
  const std::u16string& Query() const { return query_; }
  /// Whether letters matched only in their own case.
  bool CaseSensitive() const { return case_sensitive_; }
  /// The numbers of the kept lines, ascending.
  const std::vector<std::int64_t>& Lines() const { return result_.lines; }
  /// The sum of the durations of the kept record lines, in seconds.
  std::int64_t Duration() const { return result_.duration; }
  /// The document's revision the lines reflect.
  std::uint64_t Revision() const { return revision_; }
  /// Whether the lines fit the document as it is now.
  bool IsCurrent() const { return revision_ == document_.Revision(); }
  /// Whether Run is under way (its progress handles events).
  bool IsRunning() const { return running_; }
  /// The document the lines are of.
  const TextDocument& Document() const { return document_; }

  /// Tells `observer` of every change of the lines from now on, until Unsubscribe; it must
  /// outlive that.
  void Subscribe(FilteredLinesObserver* observer);
  /// Stops telling `observer`.
  void Unsubscribe(FilteredLinesObserver* observer);

 private:
  void DocumentChanged(const DocumentChange& change) override;
  void Added(std::int64_t first_line, std::int64_t count);
  void Tell(const FilteredChange& change) const;

  TextDocument& document_;
  std::u16string query_;
  bool case_sensitive_ = false;
  bool active_ = false;
  bool running_ = false;
  // The lines followed every change since the last filter: added lines may join them.
  bool following_ = false;
  FilterResult result_;
  std::uint64_t revision_ = 0;
  std::vector<FilteredLinesObserver*> observers_;
};

}  // namespace tirview
