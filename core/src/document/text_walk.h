#pragma once
// Walks over a document's text: ranges in chunks or as one string, and lines one by one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "document/piece_table.h"

namespace tirview::detail {

/// The most code units of one chunk of ChunksOf.
inline constexpr std::size_t kChunkUnits = std::size_t{1} << 16;

/// Calls `sink` with the text of `range` (clamped and ordered) in chunks of at most
/// kChunkUnits that never split a surrogate pair.
void ChunksOf(const PieceTable& table, TextRange range,
              const std::function<void(std::u16string_view)>& sink);

/// Calls `sink` with the whole text in UTF-8, in chunks of whole lines of about kChunkUnits
/// bytes; line breaks as '\n'.
void Utf8ChunksOf(const PieceTable& table, const std::function<void(std::string_view)>& sink);

/// Calls `sink` with lines [first, last) (within the lines) in UTF-8 as Utf8ChunksOf does,
/// each followed by '\n' but the last line of the text, rendered by formatters of its own:
/// calls on several threads at once may read one table.
void Utf8ChunksOf(const PieceTable& table, std::int64_t first, std::int64_t last,
                  const std::function<void(std::string_view)>& sink);

/// The text of `range` (clamped and ordered), `units` code units long.
std::u16string TextOf(const PieceTable& table, TextRange range, std::int64_t units);

/// Calls `visit` with the number and the text of each line in [first, last), both within
/// the lines; the text lasts until `visit` returns.
void WalkLines(const PieceTable& table, std::int64_t first, std::int64_t last,
               const std::function<void(std::int64_t, std::u16string_view)>& visit);

/// Walks lines [first, last) (within the lines) by what they are, in order: `records` with
/// each run of lines of stored records, as the store's records [index, index + count), and
/// `typed` with the number and text of each other line. Renders nothing.
void WalkLineKinds(const PieceTable& table, std::int64_t first, std::int64_t last,
                   const std::function<void(std::uint64_t index, std::int64_t count)>& records,
                   const std::function<void(std::int64_t, std::u16string_view)>& typed);

}  // namespace tirview::detail
