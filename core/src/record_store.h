#pragma once
// The loaded records behind a document, packed in blocks of what their lines show.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bit_pack.h"
#include "block_arena.h"
#include "record_block.h"
#include "tirview/core/record.h"
#include "tirview/core/record_line.h"

namespace tirview::detail {

/// The records appended since the last Clear, in order, each with the UTF-16 length of its
/// line and the formatter of its load. It only grows, so a record's index never changes.
/// "Start" of a record is where its line would begin if every line before it, back to
/// record 0, were followed by a line break.
class RecordStore {
 public:
  RecordStore() = default;
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  /// Number of records held.
  std::uint64_t Size() const { return size_; }
  /// Forgets every record.
  void Clear();
  /// Adds `raw`, whose line by `formatter` takes `length` UTF-16 code units.
  void Append(const RawRecord& raw, std::int64_t length, const SharedLineFormatter& formatter);
  /// Adds `raw` with the length of its line by `formatter`, which it returns.
  std::int64_t Append(const RawRecord& raw, const SharedLineFormatter& formatter);
  /// The UTF-16 length of the line of record `i` (< Size()).
  std::int64_t Length(std::uint64_t i) const;
  /// The sum of Length + 1 over the records before `i` (<= Size()).
  std::int64_t Start(std::uint64_t i) const;
  /// The record `i` in [first, last) with Start(i) <= start < Start(i + 1); `start` must
  /// lie in [Start(first), Start(last)).
  std::uint64_t Find(std::uint64_t first, std::uint64_t last, std::int64_t start) const;
  /// A record with the line of record `i` (< Size()); the bytes no line shows are 0.
  RawRecord Raw(std::uint64_t i) const;
  /// Records [`block` * kBlockRecords, + kBlockRecords) as Raw gives them, into `out`;
  /// `block` must be whole (Size() >= its end).
  void RawBlock(std::uint64_t block, RawRecord* out) const;

  /// The records [first, last) that share one formatter.
  struct Run {
    std::uint64_t first;
    std::uint64_t last;
    const RecordLineFormatter* formatter;
  };
  /// The run that holds record `i` (< Size()).
  Run RunOf(std::uint64_t i) const;

 private:
  // The records of whole blocks are packed (record_block.h); those after the last whole
  // block wait in `pending_` as they came. Each block keeps the start of its first record,
  // the rest of a start is summed from the lengths within the block.
  struct Block {
    const std::uint8_t* data;
    std::int64_t start;
  };
  struct FormatterRun {
    std::uint64_t first;
    SharedLineFormatter formatter;
  };

  std::int64_t BlockStart(std::uint64_t block) const;
  std::int64_t LengthOf(std::uint64_t i, unsigned digits, std::uint32_t duration,
                        std::uint32_t adjust) const;
  BlockRecord RecordAt(std::uint64_t i) const;
  void Take(const ShownRecord& shown, std::int64_t length, const SharedLineFormatter& formatter);
  void PackPending();

  std::vector<Block> blocks_;
  BlockArena arena_;
  BitWriter writer_{kBlockBound};
  std::array<BlockRecord, kBlockRecords> pending_;
  std::int64_t pending_start_ = 0;
  // Lengths too far from what their fields give to be kept as an adjustment.
  std::unordered_map<std::uint64_t, std::int64_t> aside_lengths_;
  std::vector<FormatterRun> runs_;
  std::uint64_t size_ = 0;
  std::int64_t end_start_ = 0;
};

/// Reads the stored records back, a whole block at a time when reading goes in order.
class RecordReader {
 public:
  explicit RecordReader(const RecordStore& store) : store_(store) {}
  /// Record `i` as RecordStore::Raw gives it, valid until the next call.
  const RawRecord& Raw(std::uint64_t i);

 private:
  const RecordStore& store_;
  std::uint64_t block_ = UINT64_MAX;  // the block in `block_raws_`
  std::uint64_t last_ = UINT64_MAX;   // the record read last
  std::array<RawRecord, kBlockRecords> block_raws_;
  RawRecord single_;
};

/// Renders lines of stored records again, reusing its buffers from one line to the next.
class RecordRenderer {
 public:
  explicit RecordRenderer(const RecordStore& store) : store_(store), reader_(store) {}
  /// The line of record `i` in UTF-8, valid until the next call.
  std::string_view Utf8(std::uint64_t i);
  /// The line of record `i` in UTF-16, valid until the next call.
  std::u16string_view Utf16(std::uint64_t i);

 private:
  const RecordStore& store_;
  RecordReader reader_;
  RecordStore::Run run_{1, 0, nullptr};
  DecodedRecord decoded_;
  std::string utf8_;
  std::u16string utf16_;
};

}  // namespace tirview::detail
