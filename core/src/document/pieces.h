#pragma once
// The pieces a document is made of: runs of stored records and blocks of typed text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_store.h"

namespace tirview::detail {

/// Lines typed or pasted, never changed once made. Every line is followed by a break in
/// `text`, so any run of whole lines with their breaks is one contiguous view.
struct TextBlock {
  std::u16string text;
  /// Where each line begins, plus text.size() at the end.
  std::vector<std::int64_t> starts;
  /// The length of the longest line.
  std::int64_t longest = 0;

  /// The block of `text`, which ends with a break.
  static std::shared_ptr<const TextBlock> Make(std::u16string text);
  /// The same, when every break but the last lies in [from, to): a line edited in the middle
  /// is not searched for breaks through its untouched head and tail.
  static std::shared_ptr<const TextBlock> Make(std::u16string text, std::size_t from,
                                               std::size_t to);
  /// How many lines the block holds.
  std::int64_t LineCount() const { return static_cast<std::int64_t>(starts.size()) - 1; }
  /// The length of line `j`, its break left out.
  std::int64_t LineLength(std::int64_t j) const { return starts[j + 1] - starts[j] - 1; }
  /// Line `j` without its break.
  std::u16string_view Line(std::int64_t j) const;
  /// Lines [from, to) with their breaks.
  std::u16string_view Lines(std::int64_t from, std::int64_t to) const;
  /// The length of the longest of lines [from, to).
  std::int64_t LongestIn(std::int64_t from, std::int64_t to) const;
};

/// Whole lines [first, first + count) of records of the store (no block) or of a block.
/// `chars` counts their code units, a break after each line included.
struct Piece {
  std::shared_ptr<const TextBlock> block;
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::int64_t chars = 0;
  /// The length of the piece's longest line.
  std::int64_t longest = 0;

  /// Whether the piece's lines are the store's records rather than a block's text.
  bool IsRecords() const { return block == nullptr; }
};

using PieceList = std::vector<Piece>;

/// Records [first, first + count) of `store`.
Piece RecordPiece(const RecordStore& store, std::int64_t first, std::int64_t count);
/// All lines of `block`.
Piece TextPiece(std::shared_ptr<const TextBlock> block);
/// Where line `j` of `piece` begins, counted from the piece's start.
std::int64_t StartInPiece(const RecordStore& store, const Piece& piece, std::int64_t j);
/// Lines [from, to) of `piece`, 0 <= from < to <= piece.count.
Piece SubPiece(const RecordStore& store, const Piece& piece, std::int64_t from, std::int64_t to);
/// Joins `next` onto `piece` when it continues the same records or block; true if joined.
bool TryJoin(Piece& piece, const Piece& next);
/// The number of lines of `pieces`.
std::int64_t LineCountOf(const PieceList& pieces);
/// Lines [from, to) of `pieces` appended to `out`.
void AppendLines(const RecordStore& store, const PieceList& pieces, std::int64_t from,
                 std::int64_t to, PieceList& out);

}  // namespace tirview::detail
