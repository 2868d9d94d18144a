#pragma once
// The text area's document: lines of loaded records, held compactly, and text the user typed.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "tirview/core/record/record.h"
#include "tirview/core/record/record_batches.h"
#include "tirview/core/record/record_line.h"
#include "tirview/core/document/text_snapshot.h"

namespace tirview {

namespace detail {
struct DocumentAccess;
}  // namespace detail

/// A place in the text: a line number from 0 and a column, counted in UTF-16 code units from
/// the start of that line.
struct TextPosition {
  std::int64_t line = 0;
  std::int64_t column = 0;
  auto operator<=>(const TextPosition&) const = default;
};

/// The text from `begin` up to, not including, `end`; `begin` <= `end`.
struct TextRange {
  TextPosition begin;
  TextPosition end;
  /// Whether the range holds no text.
  bool IsEmpty() const { return begin == end; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

/// What an edit is, for merging undo steps the way text areas merge typing.
enum class EditKind {
  kOther,      ///< paste, cut, delete of a selection, a replacement: an undo step of its own
  kTyping,     ///< typed text: joins the previous typing that ended where this begins
  kBackspace,  ///< one character erased backwards: joins a run of Backspace
  kDelete,     ///< one character erased forwards: joins a run of Del
};

/// What kind of change a document went through, as the views showing it need to hear.
enum class ChangeKind {
  kReset,     ///< emptied (Clear): nothing of the old text is left
  kAppended,  ///< record lines put in, none taken out: a load's at the end, a followed file's
  kEdited,    ///< text replaced, undone or redone
};

/// A change of a document and where it lies: the lines [first_line, first_line + lines_removed)
/// of the text before it became the lines [first_line, first_line + lines_added) of the text
/// after it. The lines before them are as they were, and so are those after them, moved by
/// lines_added - lines_removed.
struct DocumentChange {
  ChangeKind kind = ChangeKind::kEdited;
  std::int64_t first_line = 0;
  std::int64_t lines_removed = 0;
  std::int64_t lines_added = 0;
  friend bool operator==(const DocumentChange&, const DocumentChange&) = default;
};

/// Hears of the changes of the documents it subscribes to.
class DocumentObserver {
 public:
  /// Called after each change of a document, once it is consistent again.
  virtual void DocumentChanged(const DocumentChange& change) = 0;

 protected:
  ~DocumentObserver() = default;
};

/// A sequence of lines, at least one; line breaks lie between lines. Lines of loaded records
/// keep their 44 bytes and are rendered when asked for; edited text is held as UTF-16.
/// Lookups by line, position and offset cost O(log n) in the number of pieces and blocks.
class TextDocument : public RecordBatches {
 public:
  /// An empty document: one empty line, nothing to undo.
  TextDocument();
  ~TextDocument();
  TextDocument(const TextDocument&) = delete;
  TextDocument& operator=(const TextDocument&) = delete;

  // --- Loading -------------------------------------------------------------------------------

  /// Empties the document and forgets the undo history; the empty text counts as saved.
  void Clear();
  /// Appends the line `formatter` makes of `raw` followed by a line break, in front of the
  /// last line (which is empty after Clear). Not recorded for undo: it forgets the undo
  /// history, whose steps no longer fit the text. Not an edit either: a text as saved stays so.
  void AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter);
  /// Puts the line `formatter` makes of `raw`, followed by a line break, right after the line
  /// of the record appended last (a record that grew the file later goes after the ones read
  /// before it, typed lines staying where they are); when that line was edited away, or no
  /// record was appended since Clear, at the end of the text, on a line of its own. Returns
  /// the number of the new line. Not an edit: the undo steps move with the lines they touch
  /// (forgotten only when one spans the place), a saved text stays saved, and views hear of
  /// it as of appended lines.
  std::int64_t AddRecordAfterRecords(const RawRecord& raw, const SharedLineFormatter& formatter);
  /// AddRecordAfterRecords of each of `records`, in order (they become lines one after
  /// another), told to the views as one change.
  void AddRecordsAfterRecords(std::span<const RawRecord> records,
                              const SharedLineFormatter& formatter);
  /// AppendRecord of each of `records`, in order.
  void AppendRecords(std::span<const RawRecord> records, const SharedLineFormatter& formatter);
  /// The records a batch of StartBatch holds.
  std::size_t BatchRecords() const override;
  /// How many records are to be appended another way before a batch may be taken.
  std::size_t RecordsBeforeBatches() const override;
  /// How many batches are worth having under way at once.
  std::size_t BatchesAtOnce() const override;
  /// Starts a batch of records filled, measured and packed on a thread of the document's.
  void StartBatch(BatchFill fill, const SharedLineFormatter& formatter) override;
  /// Whether the oldest batch not taken is filled, waiting for it up to `most`.
  bool WaitBatch(std::chrono::milliseconds most) override;
  /// AppendRecords of the oldest batch not taken, waiting for it; returns how many there were.
  std::size_t TakeBatch() override;
  /// Waits for the batches started and not taken, and forgets them.
  void DropBatches() noexcept override;

  // --- Saving and views ----------------------------------------------------------------------

  /// Takes the text as it is now for the saved one.
  void MarkSaved();
  /// Whether the text differs from the saved one: edited, and not undone or redone back to it.
  bool IsModified() const;
  /// Tells `observer` of every change from now on, until Unsubscribe; it must outlive that.
  void Subscribe(DocumentObserver* observer);
  /// Stops telling `observer`.
  void Unsubscribe(DocumentObserver* observer);

  // --- Reading -------------------------------------------------------------------------------

  /// Number of lines, at least 1 (a text ending in a line break has an empty last line).
  std::int64_t LineCount() const;
  /// The text of line `line` (0 <= line < LineCount()), without its line break.
  std::u16string Line(std::int64_t line) const;
  /// The length of line `line` in UTF-16 code units.
  std::int64_t LineLength(std::int64_t line) const;
  /// The length of the longest line, in UTF-16 code units, as the text is now (edits and
  /// undos included).
  std::int64_t LongestLineLength() const;
  /// Number of UTF-16 code units in the whole text, each line break counted as one.
  std::int64_t CharacterCount() const;
  /// Whether the text is empty (one empty line).
  bool IsEmpty() const;
  /// The position just past the last character.
  TextPosition End() const;
  /// `position` moved into the text: line clamped to the lines, column to that line.
  TextPosition Clamp(TextPosition position) const;
  /// The offset of `position` from the start of the text, line breaks counted as one.
  std::int64_t OffsetOf(TextPosition position) const;
  /// The position at `offset` from the start (clamped to the text).
  TextPosition PositionOf(std::int64_t offset) const;
  /// Calls `sink` with the text of `range` in order, in chunks that never split a surrogate
  /// pair; line breaks come as u'\n'. Never builds the whole range at once.
  void ForEachChunk(TextRange range, const std::function<void(std::u16string_view)>& sink) const;
  /// Calls `sink` with the number and the text of each line from `first` up to, not
  /// including, `last` (both clamped to the lines); the text lasts until `sink` returns.
  void ForEachLine(std::int64_t first, std::int64_t last,
                   const std::function<void(std::int64_t, std::u16string_view)>& sink) const;
  /// Calls `sink` with the whole text in UTF-8, in chunks of whole lines, line breaks as '\n':
  /// the quick way to write it all out, as record lines need no conversion.
  void ForEachUtf8Chunk(const std::function<void(std::string_view)>& sink) const;
  /// The text of `range` as one string (for selections and small ranges).
  std::u16string Text(TextRange range) const;
  /// The text of `range` as it is now, for reading later (a copy, a save); cheap whatever
  /// the size of the range, as it shares the lines instead of copying them.
  TextSnapshot Snapshot(TextRange range) const;
  /// A counter that changes with every change of the text (loads included).
  std::uint64_t Revision() const;
  /// How many records were appended since Clear, edited away or not: record k is the k-th.
  std::uint64_t RecordCount() const;

  // --- Editing -------------------------------------------------------------------------------

  /// Replaces `range` by `text` (u'\n' breaks lines) and returns the position just past the
  /// inserted text. Recorded for undo; typing and runs of Backspace or Del merge into one step.
  TextPosition Replace(TextRange range, std::u16string_view text, EditKind kind = EditKind::kOther);
  /// Ends the running merge, so the next edit is an undo step of its own (the caret moved).
  void BreakUndoMerge();
  /// Whether there is an edit to undo.
  bool CanUndo() const;
  /// Whether there is an undone edit to redo.
  bool CanRedo() const;
  /// Undoes the last step; returns the range of text it put back (empty where it removed
  /// text), or nothing when there was nothing to undo.
  std::optional<TextRange> Undo();
  /// Redoes the last undone step, returning the range of text it put back.
  std::optional<TextRange> Redo();

 private:
  // Tells of the records appended to the store from record `first` on, `chars` in all.
  void RecordsAppended(std::int64_t first, std::int64_t chars);

  friend struct detail::DocumentAccess;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tirview
