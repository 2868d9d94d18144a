/*
 * Holds a document as an ordered list of pieces and answers lookups by line or offset with a
 * binary search over two arrays of running sums. A lookup finds its piece first, then asks the
 * record store or the text block behind it for the rest. Edits go through Swap, which splits
 * pieces at both ends of the range, exchanges what lies between, joins the seams and recounts;
 * loads take a shorter path that touches the end only. The sums must match the pieces again before
 * the next lookup.
 */
#include "document/piece_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tirview::detail {

PieceTable::PieceTable(const RecordStore& store) : store_(&store) { Reset(); }

PieceList PieceTable::Lines(std::int64_t from, std::int64_t to) const {
  PieceList out;
  AppendLines(*store_, pieces_, from, to, out);
  return out;
}

void PieceTable::Reset() {
  // The empty line still counts one code unit, its break, so both sums read {0, 1}. The store is
  // not read here, which lets a Reset come before a Rebind.
  pieces_.assign(1, TextPiece(TextBlock::Make(u"\n")));
  line_starts_ = {0, 1};
  char_starts_ = {0, 1};
}

PieceTable::Spot PieceTable::Locate(std::int64_t line) const {
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), line);
  const auto index = static_cast<std::size_t>(std::distance(line_starts_.begin(), after) - 1);
  return {index, line - line_starts_[index]};
}

std::int64_t PieceTable::LineStart(std::int64_t line) const {
  const Spot spot = Locate(line);
  return char_starts_[spot.piece] + StartInPiece(*store_, pieces_[spot.piece], spot.line);
}

std::int64_t PieceTable::LineLength(std::int64_t line) const {
  const Spot spot = Locate(line);
  const Piece& piece = pieces_[spot.piece];
  if (piece.IsRecords()) return store_->Length(static_cast<std::uint64_t>(piece.first + spot.line));
  return piece.block->LineLength(piece.first + spot.line);
}

std::int64_t PieceTable::Longest() const {
  std::int64_t longest = 0;
  for (const Piece& piece : pieces_) longest = std::max(longest, piece.longest);
  return longest;
}

TextPosition PieceTable::PositionOf(std::int64_t offset) const {
  const auto after = std::upper_bound(char_starts_.begin(), char_starts_.end(), offset);
  const auto index = static_cast<std::size_t>(std::distance(char_starts_.begin(), after) - 1);
  const Piece& piece = pieces_[index];
  const std::int64_t local = offset - char_starts_[index];
  if (piece.IsRecords()) {
    const auto first = static_cast<std::uint64_t>(piece.first);
    // Moves the offset onto the store's own scale, where the piece's first record seldom starts at
    // 0.
    const std::int64_t target = store_->Start(first) + local;
    const std::uint64_t record =
        store_->Find(first, first + static_cast<std::uint64_t>(piece.count), target);
    return {line_starts_[index] + static_cast<std::int64_t>(record - first),
            target - store_->Start(record)};
  }
  const auto& starts = piece.block->starts;
  const std::int64_t target = starts[piece.first] + local;
  const auto begin = starts.begin() + piece.first;
  const auto line = std::upper_bound(begin, begin + piece.count + 1, target) - 1;
  return {line_starts_[index] + (line - begin), target - *line};
}

PieceList PieceTable::Swap(std::int64_t first, std::int64_t count, PieceList pieces) {
  // The lower end is split first: a split at the higher line inserts behind `from` and leaves that
  // index valid. With a count of 0 both splits give the same index and nothing is taken out.
  const std::size_t from = SplitAt(first);
  const std::size_t to = SplitAt(first + count);
  const auto begin = pieces_.begin() + static_cast<std::ptrdiff_t>(from);
  const auto end = pieces_.begin() + static_cast<std::ptrdiff_t>(to);
  PieceList taken(std::make_move_iterator(begin), std::make_move_iterator(end));
  pieces_.erase(begin, end);
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(from),
                 std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  // The right seam first, so the index of the left one still holds.
  JoinBefore(from + pieces.size());
  JoinBefore(from);
  // Starts one piece early because the join on the left may have lengthened that piece; its own
  // start has not moved.
  Recount(from == 0 ? 0 : from - 1);
  return taken;
}

// Loads land here once per record: the piece of records in front of the last line
// grows by one and only the last piece's sums move.
void PieceTable::AppendRecordLine(std::int64_t record, std::int64_t length) {
  AppendRecordLines(record, 1, length + 1);
}

void PieceTable::AppendRecordLines(std::int64_t record, std::int64_t count, std::int64_t chars) {
  // The last line must be a piece of its own, so that records can go in before it.
  if (pieces_.back().count > 1) SplitAt(LineCount() - 1);
  if (pieces_.size() > 1) {
    Piece& before = pieces_.end()[-2];
    if (before.IsRecords() && before.first + before.count == record) {
      before.count += count;
      before.chars += chars;
      before.longest = std::max(before.longest,
                                store_->LongestIn(static_cast<std::uint64_t>(record),
                                                  static_cast<std::uint64_t>(record + count)));
      // Only the last piece's start and the total lie behind the grown piece: {0, 100, 101}
      // becomes {0, 110, 111} after ten records.
      for (const std::ptrdiff_t k : {-2, -1}) {
        line_starts_.end()[k] += count;
        char_starts_.end()[k] += chars;
      }
      return;
    }
  }
  pieces_.insert(pieces_.end() - 1, RecordPiece(*store_, record, count));
  Recount(pieces_.size() - 2);
}

std::size_t PieceTable::SplitAt(std::int64_t line) {
  if (line == LineCount()) return pieces_.size();
  const Spot spot = Locate(line);
  if (spot.line == 0) return spot.piece;
  // A copy, since its slot is overwritten by the left half before the right half is cut from it.
  const Piece whole = pieces_[spot.piece];
  pieces_[spot.piece] = SubPiece(*store_, whole, 0, spot.line);
  const std::size_t right = spot.piece + 1;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(right),
                 SubPiece(*store_, whole, spot.line, whole.count));
  const std::int64_t line_start = line_starts_[spot.piece] + spot.line;
  // The slot holds the left half by now, so its chars are the distance to the cut. Totals stay the
  // same, and one new entry in each array is enough.
  const std::int64_t char_start = char_starts_[spot.piece] + pieces_[spot.piece].chars;
  line_starts_.insert(line_starts_.begin() + static_cast<std::ptrdiff_t>(right), line_start);
  char_starts_.insert(char_starts_.begin() + static_cast<std::ptrdiff_t>(right), char_start);
  return right;
}

void PieceTable::JoinBefore(std::size_t index) {
  if (index == 0 || index >= pieces_.size()) return;
  if (TryJoin(pieces_[index - 1], pieces_[index])) {
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void PieceTable::Recount(std::size_t from) {
  line_starts_.resize(pieces_.size() + 1);
  char_starts_.resize(pieces_.size() + 1);
  line_starts_[0] = 0;
  char_starts_[0] = 0;
  for (std::size_t k = from; k < pieces_.size(); ++k) {
    line_starts_[k + 1] = line_starts_[k] + pieces_[k].count;
    char_starts_[k + 1] = char_starts_[k] + pieces_[k].chars;
  }
}

}  // namespace tirview::detail
