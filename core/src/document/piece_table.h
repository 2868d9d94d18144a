#pragma once
// The lines of a document as a sequence of pieces, with running sums for lookups.

#include <cstddef>
#include <cstdint>

#include "document/pieces.h"
#include "tirview/core/document/document.h"

namespace tirview::detail {

/// The document's lines as pieces over `store`, at least one line. Every line counts as
/// followed by a break here, the last one too; the document leaves that last break out.
class PieceTable {
 public:
  explicit PieceTable(const RecordStore& store);

  /// Back to a single empty line.
  void Reset();
  /// Number of lines.
  std::int64_t LineCount() const { return line_starts_.back(); }
  /// Number of code units, a break after every line included.
  std::int64_t CharCount() const { return char_starts_.back(); }

  /// A line found: its piece and its number within that piece.
  struct Spot {
    std::size_t piece;
    std::int64_t line;
  };
  /// Where line `line` (< LineCount()) lies.
  Spot Locate(std::int64_t line) const;
  /// The offset of the start of line `line`.
  std::int64_t LineStart(std::int64_t line) const;
  /// The length of the longest line.
  std::int64_t Longest() const;
  /// The length of line `line` without its break.
  std::int64_t LineLength(std::int64_t line) const;
  /// The position at `offset`, 0 <= offset < CharCount().
  TextPosition PositionOf(std::int64_t offset) const;

  /// Replaces lines [first, first + count) by the lines of `pieces`; returns the pieces of
  /// the lines taken out.
  PieceList Swap(std::int64_t first, std::int64_t count, PieceList pieces);
  /// Puts the line of store record `record`, the last stored, `length` units long, in
  /// front of the last line.
  void AppendRecordLine(std::int64_t record, std::int64_t length);
  /// Puts the lines of store records [record, record + count), the last stored, `chars`
  /// units with their breaks, in front of the last line.
  void AppendRecordLines(std::int64_t record, std::int64_t count, std::int64_t chars);

  /// Lines [from, to) (within the lines) as pieces of their own.
  PieceList Lines(std::int64_t from, std::int64_t to) const;
  /// Reads its records from `store` from now on (after a Reset, when the old store is kept
  /// elsewhere).
  void Rebind(const RecordStore& store) { store_ = &store; }

  const RecordStore& Store() const { return *store_; }
  const Piece& PieceAt(std::size_t index) const { return pieces_[index]; }
  std::size_t PieceCount() const { return pieces_.size(); }
  /// The number of the first line of piece `index`.
  std::int64_t FirstLineOf(std::size_t index) const { return line_starts_[index]; }

 private:
  // Makes line `line` (<= LineCount()) the first of a piece; returns that piece's index.
  std::size_t SplitAt(std::int64_t line);
  // Joins the piece at `index` to the one before it where they continue each other.
  void JoinBefore(std::size_t index);
  // Recomputes the running sums from piece `from` on.
  void Recount(std::size_t from);

  const RecordStore* store_;
  PieceList pieces_;
  // line_starts_[k] and char_starts_[k]: lines and code units before piece k; one more
  // entry at the end holds the totals.
  std::vector<std::int64_t> line_starts_;
  std::vector<std::int64_t> char_starts_;
};

}  // namespace tirview::detail
