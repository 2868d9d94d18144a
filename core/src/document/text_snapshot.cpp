/*
 * Serves a document's text as a value that no longer changes: copies share one const Impl, and the
 * readers walk its piece table. SnapshotParts::Make fills that table while the Impl is still
 * mutable, then hands it to a snapshot. Text leaves in UTF-16 or UTF-8 chunks, or as CSV rows,
 * where stored records are decoded directly and typed lines have to be parsed first.
 */
#include "tirview/core/document/text_snapshot.h"

#include <algorithm>
#include <utility>

#include "document/piece_table.h"
#include "document/snapshot_parts.h"
#include "document/text_walk.h"
#include "tirview/core/record/record_csv.h"
#include "tirview/core/record/record_line_reader.h"

namespace tirview {

// The pieces sit in a table of their own over the shared store, so the walks the document
// reads itself with read the snapshot too.
struct TextSnapshot::Impl {
  explicit Impl(std::shared_ptr<const detail::RecordStore> records)
      : store(std::move(records)), table(*store) {}
  // Must stay declared before `table`, which is built from *store during construction.
  std::shared_ptr<const detail::RecordStore> store;
  detail::PieceTable table;
};

TextSnapshot::TextSnapshot()
    : impl_(std::make_shared<const Impl>(std::make_shared<const detail::RecordStore>())) {}
TextSnapshot::~TextSnapshot() = default;
TextSnapshot::TextSnapshot(const TextSnapshot&) = default;
TextSnapshot& TextSnapshot::operator=(const TextSnapshot&) = default;

// The table counts a break after each line, the last included, but the text has none there: lines
// "ab" and "c" count 5 units and give 4.
std::int64_t TextSnapshot::CharacterCount() const { return impl_->table.CharCount() - 1; }

std::int64_t TextSnapshot::LineCount() const { return impl_->table.LineCount(); }

void TextSnapshot::ForEachChunk(const std::function<void(std::u16string_view)>& sink) const {
  const detail::PieceTable& table = impl_->table;
  const std::int64_t last = table.LineCount() - 1;
  const TextRange all{{0, 0}, {last, table.LineLength(last)}};
  if (!all.IsEmpty()) detail::ChunksOf(table, all, sink);
}

void TextSnapshot::ForEachUtf8Chunk(const std::function<void(std::string_view)>& sink) const {
  detail::Utf8ChunksOf(impl_->table, sink);
}

// Clamping keeps the walk within the table: of 10 lines, [8, 50) becomes [8, 10). A reversed or
// empty range calls `sink` not at all.
void TextSnapshot::ForEachUtf8Chunk(std::int64_t first, std::int64_t last,
                                    const std::function<void(std::string_view)>& sink) const {
  const std::int64_t lines = impl_->table.LineCount();
  detail::Utf8ChunksOf(impl_->table, std::clamp<std::int64_t>(first, 0, lines),
                       std::clamp<std::int64_t>(last, 0, lines), sink);
}

std::int64_t TextSnapshot::AppendCsvRows(std::int64_t first, std::int64_t last,
                                         const RecordLineReader& typed, std::string& out) const {
  const detail::PieceTable& table = impl_->table;
  const std::int64_t lines = table.LineCount();
  first = std::clamp<std::int64_t>(first, 0, lines);
  last = std::clamp<std::int64_t>(last, 0, lines);
  std::int64_t left_out = 0;
  detail::RecordReader reader(*impl_->store);
  DecodedRecord record;
  detail::WalkLineKinds(
      table, first, last,
      [&](std::uint64_t index, std::int64_t count) {
        // These are record indexes in the store, not line numbers, so they go straight to the
        // reader.
        for (std::uint64_t i = index; i < index + static_cast<std::uint64_t>(count); ++i) {
          reader.Decode(i, record);
          AppendCsvRow(record, out);
        }
      },
      [&](std::int64_t line, std::u16string_view text) {
        if (const std::optional<DecodedRecord> read = typed.Read(text)) {
          // An empty last line is just what follows a final break, so it isn't counted as left
          // out; an unreadable empty line further up is.
          AppendCsvRow(*read, out);
        } else if (!(text.empty() && line == lines - 1)) {
          ++left_out;
        }
      });
  return left_out;
}

TextSnapshot detail::SnapshotParts::Make(std::shared_ptr<const RecordStore> store,
                                         PieceList pieces) {
  auto impl = std::make_shared<TextSnapshot::Impl>(std::move(store));
  impl->table.Swap(0, 1, std::move(pieces));
  TextSnapshot snapshot;
  snapshot.impl_ = std::move(impl);
  return snapshot;
}

}  // namespace tirview
