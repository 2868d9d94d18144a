#pragma once
// A part of a document frozen as it was: what a copy or a save goes on reading while the
// document changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tirview {

class RecordLineReader;

namespace detail {
struct SnapshotParts;
}  // namespace detail

/// Text taken from a TextDocument: later edits, loads and clears of the document leave it as
/// it was. It shares the document's stored records and typed blocks instead of copying them,
/// so taking one costs little whatever its size. Copies share the same text. Reading it from
/// one thread while the document is edited on another is safe as long as no load appends.
class TextSnapshot {
 public:
  /// No text.
  TextSnapshot();
  ~TextSnapshot();
  TextSnapshot(const TextSnapshot&);
  TextSnapshot& operator=(const TextSnapshot&);

  /// Number of UTF-16 code units, each line break counted as one.
  std::int64_t CharacterCount() const;
  /// Number of lines, at least 1.
  std::int64_t LineCount() const;
  /// Calls `sink` with the text in UTF-16, in chunks that never split a surrogate pair;
  /// line breaks as u'\n'.
  void ForEachChunk(const std::function<void(std::u16string_view)>& sink) const;
  /// Calls `sink` with the text in UTF-8, in chunks of whole lines; line breaks as '\n'.
  void ForEachUtf8Chunk(const std::function<void(std::string_view)>& sink) const;
  /// The same for lines [first, last) (clamped to the lines) alone, each followed by '\n'
  /// but the last line of the text. Rendered by formatters of its own, so several threads
  /// may each read a part at once.
  void ForEachUtf8Chunk(std::int64_t first, std::int64_t last,
                        const std::function<void(std::string_view)>& sink) const;
  /// Appends to `out` the CSV row (AppendCsvRow) of each of lines [first, last) (clamped to
  /// the lines) that has a record line's form: a loaded record's line by its record, any
  /// other line by what `typed` reads in it. Returns how many lines were left out; the empty
  /// last line of a text that ends in a line break is no line. Several threads may each read
  /// a part at once.
  std::int64_t AppendCsvRows(std::int64_t first, std::int64_t last, const RecordLineReader& typed,
                             std::string& out) const;

 private:
  friend struct detail::SnapshotParts;
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace tirview
