/*
 * Builds the two kinds of piece, runs of stored records and blocks of typed text, and cuts, joins
 * and measures them without copying text. A piece only names a range of lines in its source, with
 * its code units and longest line carried along, so cutting has to work these out again while
 * joining can simply combine them. Offsets count a break after every line.
 */
#include "document/pieces.h"

#include <algorithm>
#include <utility>

namespace tirview::detail {

std::shared_ptr<const TextBlock> TextBlock::Make(std::u16string text) {
  const std::size_t size = text.size();
  return Make(std::move(text), 0, size);
}

// Breaks are looked for in [from, to) only, so a caller that knows the rest holds none spares the
// scan. The text must not be empty, and its last unit is taken as the final break.
std::shared_ptr<const TextBlock> TextBlock::Make(std::u16string text, std::size_t from,
                                                 std::size_t to) {
  auto block = std::make_shared<TextBlock>();
  block->starts.push_back(0);
  const auto add_line_ending_at = [&block](std::size_t at) {
    const auto next = static_cast<std::int64_t>(at + 1);
    block->longest = std::max(block->longest, next - block->starts.back() - 1);
    block->starts.push_back(next);
  };
  // Keeps the final break out of the loop, as it is added afterwards and would otherwise count
  // twice. "ab\ncd\n" gives starts {0, 3, 6} and a longest line of 2.
  to = std::min(to, text.size() - 1);
  for (std::size_t at = from; at < to; ++at)
    if (text[at] == u'\n') add_line_ending_at(at);
  add_line_ending_at(text.size() - 1);
  block->text = std::move(text);
  return block;
}

std::u16string_view TextBlock::Line(std::int64_t j) const {
  return std::u16string_view(text).substr(static_cast<std::size_t>(starts[j]),
                                          static_cast<std::size_t>(LineLength(j)));
}

std::u16string_view TextBlock::Lines(std::int64_t from, std::int64_t to) const {
  return std::u16string_view(text).substr(static_cast<std::size_t>(starts[from]),
                                          static_cast<std::size_t>(starts[to] - starts[from]));
}

// The whole block answers from the stored value; a part has to be scanned line by line.
std::int64_t TextBlock::LongestIn(std::int64_t from, std::int64_t to) const {
  if (from == 0 && to == LineCount()) return longest;
  std::int64_t result = 0;
  for (std::int64_t j = from; j < to; ++j) result = std::max(result, LineLength(j));
  return result;
}

Piece RecordPiece(const RecordStore& store, std::int64_t first, std::int64_t count) {
  const auto from = static_cast<std::uint64_t>(first);
  const auto to = static_cast<std::uint64_t>(first + count);
  return {nullptr, first, count, store.Start(to) - store.Start(from), store.LongestIn(from, to)};
}

Piece TextPiece(std::shared_ptr<const TextBlock> block) {
  const std::int64_t count = block->LineCount();
  const auto chars = static_cast<std::int64_t>(block->text.size());
  const std::int64_t longest = block->longest;
  return {std::move(block), 0, count, chars, longest};
}

std::int64_t StartInPiece(const RecordStore& store, const Piece& piece, std::int64_t j) {
  if (piece.IsRecords()) {
    return store.Start(static_cast<std::uint64_t>(piece.first + j)) -
           store.Start(static_cast<std::uint64_t>(piece.first));
  }
  return piece.block->starts[piece.first + j] - piece.block->starts[piece.first];
}

Piece SubPiece(const RecordStore& store, const Piece& piece, std::int64_t from, std::int64_t to) {
  Piece part = piece;
  part.first = piece.first + from;
  part.count = to - from;
  // Only an end that is really cut needs a lookup. For a piece of 10 units with line starts 0, 3
  // and 6, lines [1, 3) hold 10 - 3 = 7.
  part.chars = (to == piece.count ? piece.chars : StartInPiece(store, piece, to)) -
               (from == 0 ? 0 : StartInPiece(store, piece, from));
  if (from != 0 || to != piece.count) {
    part.longest = piece.IsRecords()
                       ? store.LongestIn(static_cast<std::uint64_t>(part.first),
                                         static_cast<std::uint64_t>(part.first + part.count))
                       : piece.block->LongestIn(part.first, part.first + part.count);
  }
  return part;
}

// Record pieces have no block, so two of them compare equal here and join when their numbers run
// on: [0, 5) and [5, 8) become [0, 8). On false `piece` is unchanged; on true the caller drops
// `next`.
bool TryJoin(Piece& piece, const Piece& next) {
  if (piece.block != next.block || piece.first + piece.count != next.first) return false;
  piece.count += next.count;
  piece.chars += next.chars;
  piece.longest = std::max(piece.longest, next.longest);
  return true;
}

std::int64_t LineCountOf(const PieceList& pieces) {
  std::int64_t lines = 0;
  for (const Piece& piece : pieces) lines += piece.count;
  return lines;
}

void AppendLines(const RecordStore& store, const PieceList& pieces, std::int64_t from,
                 std::int64_t to, PieceList& out) {
  std::int64_t at = 0;
  for (const Piece& piece : pieces) {
    const std::int64_t begin = std::max(from, at);
    const std::int64_t end = std::min(to, at + piece.count);
    if (begin < end) {
      Piece part = SubPiece(store, piece, begin - at, end - at);
      if (out.empty() || !TryJoin(out.back(), part)) out.push_back(std::move(part));
    }
    at += piece.count;
  }
}

}  // namespace tirview::detail
