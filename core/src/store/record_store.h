#pragma once
// The loaded records behind a document, packed in blocks of what their lines show.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/bit_pack.h"
#include "store/block_arena.h"
#include "store/record_block.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_batches.h"
#include "tirview/core/record/record_line.h"

namespace tirview::detail {

/// The records appended since the last Clear, in order, each with the UTF-16 length of its
/// line and the formatter of its load. It only grows, so a record's index never changes.
/// "Start" of a record is where its line would begin if every line before it, back to
/// record 0, were followed by a line break. Every member is called from one thread, but
/// the const ones may run on several at once while nothing is appended.
class RecordStore {
 public:
  /// Records are packed in batches of `batch_blocks` blocks (1 to 2048).
  explicit RecordStore(std::uint64_t batch_blocks = 256);
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;
  ~RecordStore();

  /// Number of records held.
  std::uint64_t Size() const { return size_; }
  /// Forgets every record.
  void Clear();
  /// Adds `raw`, whose line by `formatter` takes `length` UTF-16 code units.
  void Append(const RawRecord& raw, std::int64_t length, const SharedLineFormatter& formatter);
  /// Adds `raw` with the length of its line by `formatter`, which it returns.
  std::int64_t Append(const RawRecord& raw, const SharedLineFormatter& formatter);
  /// Adds `raws` in order, each with the length of its line by `formatter`; returns the sum
  /// of their lengths + 1.
  std::int64_t Append(std::span<const RawRecord> raws, const SharedLineFormatter& formatter);
  /// The UTF-16 length of the line of record `i` (< Size()).
  std::int64_t Length(std::uint64_t i) const;
  /// The longest Length of the records [first, last) (0 when there are none); it reads a few
  /// lengths at the ends and a figure per group of records in between.
  std::int64_t LongestIn(std::uint64_t first, std::uint64_t last) const;
  /// The sum of Length + 1 over the records before `i` (<= Size()).
  std::int64_t Start(std::uint64_t i) const;
  /// The record `i` in [first, last) with Start(i) <= start < Start(i + 1); `start` must
  /// lie in [Start(first), Start(last)).
  std::uint64_t Find(std::uint64_t first, std::uint64_t last, std::int64_t start) const;
  /// A record with the line of record `i` (< Size()); bytes no line shows may differ.
  RawRecord Raw(std::uint64_t i) const;
  /// How many blocks of kBlockRecords records are packed: the records before
  /// PackedBlocks() * kBlockRecords.
  std::uint64_t PackedBlocks() const { return blocks_.size(); }
  /// The records of packed block `block` as Raw gives them, into `out`.
  void RawBlock(std::uint64_t block, RawRecord* out) const;
  /// Packed block `block` (< PackedBlocks()) as it is stored.
  BlockView PackedBlock(std::uint64_t block) const { return BlockView(blocks_[block].data); }
  /// The shown parts of the records of packed block `block`, into `out`.
  void ShownBlock(std::uint64_t block, ShownRecord* out) const;
  /// The shown part of record `i` (< Size()).
  ShownRecord Shown(std::uint64_t i) const;
  /// Waits until every whole batch is packed (so memory is what packed records take).
  void Settle();

  /// The records a batch of StartBatch holds.
  std::uint64_t BatchRecords() const { return batch_records_; }
  /// How many records Append must add before a batch of StartBatch may be taken.
  std::uint64_t RecordsBeforeBatches() const {
    return (batch_records_ - size_ % batch_records_) % batch_records_;
  }
  /// How many batches of StartBatch are worth having under way at once.
  static std::size_t BatchesAtOnce();
  /// Starts a batch on a packing thread: `fill` puts its records in, then their lengths by
  /// `formatter` are taken and a whole batch is packed, all beside the calling thread.
  void StartBatch(BatchFill fill, const SharedLineFormatter& formatter);
  /// Whether the oldest batch started and not taken is done, waiting for it up to `most`.
  bool WaitBatch(std::chrono::milliseconds most) const;
  /// Appends the records of the oldest batch started and not taken, as Append of them would,
  /// waiting for it first; returns the sum of their lengths + 1 and puts their count in
  /// `count`. What its fill threw is thrown here, and then nothing is appended.
  std::int64_t TakeBatch(std::uint64_t& count);
  /// Waits for every batch started and not taken, and forgets them.
  void DropBatches() noexcept;

  /// The records [first, last) that share one formatter.
  struct Run {
    std::uint64_t first;
    std::uint64_t last;
    const RecordLineFormatter* formatter;
  };
  /// The run that holds record `i` (< Size()).
  Run RunOf(std::uint64_t i) const;

 private:
  // Records arrive in batches kept as they came, with their lengths and the start of every
  // group of kBlockRecords. A whole batch is packed on a thread of its own while the next
  // fills, so a load pays little more than a copy for a record; once packed, its blocks
  // join `blocks_` and the batch is let go.
  struct Block {
    const std::uint8_t* data;
    std::int64_t start;
    std::int64_t longest;  // the longest line of the block's records
  };
  struct Packed {
    std::vector<Block> blocks;
    std::vector<std::pair<std::uint64_t, std::int64_t>> aside;  // lengths kept aside
  };
  struct Batch {
    std::uint64_t first = 0;
    std::unique_ptr<std::uint8_t[]> raws;  // kRecordSize bytes a record, as they came
    std::unique_ptr<std::int64_t[]> lengths;
    std::unique_ptr<std::int64_t[]> group_starts;
    std::unique_ptr<std::int64_t[]> group_longest;
    std::unique_ptr<BitWriter> writer;  // where the packing thread packs it
    std::future<Packed> packed;  // valid once the batch is whole
  };
  struct FormatterRun {
    std::uint64_t first;
    SharedLineFormatter formatter;
  };
  // A batch of StartBatch once filled and packed, whole, or not at all (`packed` empty): the
  // starts of its blocks and the records of its lengths kept aside count from its first
  // record. It holds no records, only the room they were measured in.
  struct Filled {
    Batch batch;
    std::uint64_t records = 0;
    std::int64_t chars = 0;  // the records' lengths + 1, summed
    std::optional<Packed> packed;
    SharedLineFormatter formatter;
  };
  // Where a record not yet packed lies.
  struct Spot {
    const Batch* batch;
    std::uint64_t at;
  };

  Spot Unpacked(std::uint64_t i) const;
  std::int64_t GroupStart(std::uint64_t group) const;
  std::int64_t GroupLongest(std::uint64_t group) const;
  std::int64_t PackedLength(const BlockView& view, std::uint64_t i, unsigned j) const;
  std::int64_t AppendSpan(std::span<const RawRecord> raws, const std::int64_t* lengths,
                          const SharedLineFormatter& formatter);
  void NoteRun(const SharedLineFormatter& formatter);
  Batch FreshBatch();
  void Recycle(Batch&& batch);
  void OpenBatch();
  static std::int64_t NoteLengths(Batch& batch, std::uint64_t at, std::uint64_t count,
                                  std::int64_t start);
  static RawRecord RawIn(const Batch& batch, std::uint64_t at);
  void StartPacking(Batch& batch);
  void TakePacked(bool wait);
  static Packed Pack(const Batch& batch, std::uint64_t records, BitWriter& writer,
                     BlockArena& arena, std::mutex& arena_mutex);
  static void PackBlock(const RawRecord* raws, const std::int64_t* lengths, std::uint64_t first,
                        Packed& packed, BitWriter& writer);
  static void PackFittedBlock(const RawRecord* raws, std::int64_t* lengths, BitWriter& writer);
  static void FinishPacking(const Batch& batch, const std::vector<std::size_t>& ends,
                            const BitWriter& writer, BlockArena& arena, std::mutex& arena_mutex,
                            Packed& packed);
  static Filled Fill(Batch& batch, const BatchFill& fill, const SharedLineFormatter& formatter,
                     std::uint64_t records, const std::atomic<bool>& dropped, BlockArena& arena,
                     std::mutex& arena_mutex);

  const std::uint64_t batch_records_;
  BlockArena arena_;          // written by the packing threads, one at a time
  std::mutex arena_mutex_;
  std::vector<Block> blocks_;
  std::unordered_map<std::uint64_t, std::int64_t> aside_lengths_;
  std::deque<Batch> batches_;  // after `blocks_`, in order; destroyed first (it waits)
  std::deque<std::future<Filled>> started_;  // batches of StartBatch not taken, in order
  // Set while the batches under way are dropped; each batch holds the flag of its time.
  std::shared_ptr<std::atomic<bool>> dropped_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<Batch> spare_;   // packed batches kept for reuse: fresh memory costs faults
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
  /// DecodeRecord(Raw(i), out), made straight from the packed fields where it can.
  void Decode(std::uint64_t i, DecodedRecord& out);
  /// The shown parts of records [first, last), which lie in one block of kBlockRecords,
  /// valid until the next call.
  const ShownRecord* Shown(std::uint64_t first, std::uint64_t last);

 private:
  const RecordStore& store_;
  std::uint64_t block_ = UINT64_MAX;  // the block in `block_raws_`
  std::uint64_t last_ = UINT64_MAX;   // the record read last
  std::array<RawRecord, kBlockRecords> block_raws_;
  RawRecord single_;
  std::uint64_t shown_block_ = UINT64_MAX;  // the block in `block_shown_`
  std::array<ShownRecord, kBlockRecords> block_shown_;
  std::array<ShownRecord, kBlockRecords> span_shown_;  // records read one by one
};

/// Formatters of a thread's own, each made of the settings of a load's formatter, so that
/// the thread renders lines beside others: with `own` false, the loads' formatters as they are.
class ThreadFormatters {
 public:
  explicit ThreadFormatters(bool own) : own_(own) {}
  /// The formatter to render the lines of `load` with.
  const RecordLineFormatter* For(const RecordLineFormatter* load);

 private:
  const bool own_;
  std::vector<std::pair<const RecordLineFormatter*, std::unique_ptr<RecordLineFormatter>>> made_;
};

/// Renders lines of stored records again, reusing its buffers from one line to the next.
class RecordRenderer {
 public:
  /// With `own_formatters`, lines are made by formatters of its own, made of the same
  /// settings: a renderer that way may run on any thread beside others.
  explicit RecordRenderer(const RecordStore& store, bool own_formatters = false)
      : store_(store), reader_(store), formatters_(own_formatters) {}
  /// The line of record `i` in UTF-8, valid until the next call.
  std::string_view Utf8(std::uint64_t i);
  /// The line of record `i` in UTF-16, valid until the next call.
  std::u16string_view Utf16(std::uint64_t i);

 private:
  const RecordStore& store_;
  RecordReader reader_;
  ThreadFormatters formatters_;
  RecordStore::Run run_{1, 0, nullptr};
  DecodedRecord decoded_;
  std::string utf8_;
  std::u16string utf16_;
};

}  // namespace tirview::detail
