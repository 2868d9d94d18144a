#include "store/record_store.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "store/bit_pack.h"
#include "tirview/core/record/text.h"
#include "tirview/core/system/work_threads.h"
#include "system/worker_pool.h"

namespace tirview::detail {
namespace {

// An adjustment of this value sends the length to the lengths kept aside.
constexpr std::uint32_t kAsideAdjust = UINT32_MAX;

// The length a line of ASCII date-times of exactly their width has: what most regional
// settings give, so that the stored adjustment is 0.
std::int64_t FieldLength(unsigned digits, std::uint32_t duration) {
  return static_cast<std::int64_t>(
      FixedWidthLineLength(digits, static_cast<std::int32_t>(duration)));
}

// -1 is 1, 1 is 2, -2 is 3...: for a value within 32 bits.
std::uint32_t Zigzag(std::int64_t value) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) << 1 ^
                                    static_cast<std::uint64_t>(value >> 63));
}

// The adjustments of a block's records, whose lines take `lengths`, into `adjust`; returns a
// bit for each record j (bit j) whose length is too far from what its fields give, to be put
// aside. No branch a record: those far lengths are rare.
std::uint64_t Adjustments(const ShownColumns& shown, const std::int64_t* lengths,
                          std::uint32_t* adjust) {
  constexpr std::int64_t kNear = std::int64_t{1} << 30;  // a difference kept is under this
  std::uint64_t far = 0;
  for (unsigned j = 0; j < kBlockRecords; ++j) {
    const std::int64_t difference = lengths[j] - FieldLength(shown.digits[j], shown.duration[j]);
    adjust[j] = Zigzag(difference);
    far |= std::uint64_t{static_cast<std::uint64_t>(difference + kNear - 1) >=
                         static_cast<std::uint64_t>(2 * kNear - 1)}
           << j;
  }
  return far;
}

std::int64_t Unzigzag(std::uint32_t value) {
  return value % 2 == 0 ? std::int64_t{value / 2} : -std::int64_t{value / 2} - 1;
}

// Batches packed at once: one a thread packing may keep busy besides the one that reads,
// and always one, which packs while the reading thread goes on.
std::size_t PackingThreads() {
  static const std::size_t threads = std::max(WorkThreads(LongWork::kPacking), 2u) - 1;
  return threads;
}

// The threads that pack, kept from one batch to the next: a thread started for each batch
// cost a stack mapped, faulted in and unmapped every few milliseconds of a load. Batches that
// are read on them as well leave the appending thread free, so they may take every CPU.
WorkerPool& PackingPool() {
  static WorkerPool pool(WorkThreads(LongWork::kPacking));
  return pool;
}

// Batches kept for reuse: those under way at once (never fewer than those packed beside the
// appending thread) and one more being taken.
std::size_t SpareBatches() { return RecordStore::BatchesAtOnce() + 1; }

}  // namespace

RecordStore::RecordStore(std::uint64_t batch_blocks)
    // A batch's blocks are one copy into the arena, which must fit a chunk.
    : batch_records_(std::clamp<std::uint64_t>(batch_blocks, 1, 2048) * kBlockRecords) {}

// The batches under way write into the arena: they end before it goes.
RecordStore::~RecordStore() {
  DropBatches();
  Settle();
}

void RecordStore::Clear() {
  DropBatches();
  Settle();
  batches_.clear();
  spare_.clear();
  blocks_ = {};
  arena_.Clear();
  aside_lengths_.clear();
  runs_.clear();
  size_ = 0;
  end_start_ = 0;
}

std::int64_t RecordStore::Append(const RawRecord& raw, const SharedLineFormatter& formatter) {
  const auto length = static_cast<std::int64_t>(formatter->LineLength(raw));
  Append(raw, length, formatter);
  return length;
}

// One record, as a followed file's come: a copy of 44 bytes and a length into the batch.
void RecordStore::Append(const RawRecord& raw, std::int64_t length,
                         const SharedLineFormatter& formatter) {
  if (batches_.empty() || size_ == batches_.back().first + batch_records_) OpenBatch();
  Batch& batch = batches_.back();
  const std::uint64_t at = size_ - batch.first;
  std::memcpy(batch.raws.get() + at * kRecordSize, raw.bytes.data(), kRecordSize);
  batch.lengths[at] = length;
  end_start_ = NoteLengths(batch, at, 1, end_start_);
  NoteRun(formatter);
  ++size_;
  if (at + 1 == batch_records_) StartPacking(batch);
}

std::int64_t RecordStore::Append(std::span<const RawRecord> raws,
                                 const SharedLineFormatter& formatter) {
  return AppendSpan(raws, nullptr, formatter);
}

// The bulk of a load: the records go into the batch in one copy, their lengths (when not
// known already) in one loop.
std::int64_t RecordStore::AppendSpan(std::span<const RawRecord> raws, const std::int64_t* lengths,
                                     const SharedLineFormatter& formatter) {
  if (raws.empty()) return 0;
  NoteRun(formatter);
  const std::int64_t begin = end_start_;
  while (!raws.empty()) {
    if (batches_.empty() || size_ == batches_.back().first + batch_records_) OpenBatch();
    Batch& batch = batches_.back();
    const std::uint64_t at = size_ - batch.first;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(raws.size(), batch_records_ - at));
    std::memcpy(batch.raws.get() + at * kRecordSize, raws.data(), count * kRecordSize);
    if (lengths == nullptr) {
      formatter->LineLengths(raws.first(count), batch.lengths.get() + at);
    } else {
      std::memcpy(batch.lengths.get() + at, lengths, count * sizeof *lengths);
      lengths += count;
    }
    end_start_ = NoteLengths(batch, at, count, end_start_);
    size_ += count;
    raws = raws.subspan(count);
    if (at + count == batch_records_) StartPacking(batch);
  }
  return end_start_ - begin;
}

void RecordStore::NoteRun(const SharedLineFormatter& formatter) {
  if (runs_.empty() || runs_.back().formatter != formatter) runs_.push_back({size_, formatter});
}

// The starts and longest lines of the groups that the batch's records [at, at + count) fall
// in, from their lengths, the first record at `at` starting at `start`; returns the start
// after them.
std::int64_t RecordStore::NoteLengths(Batch& batch, std::uint64_t at, std::uint64_t count,
                                      std::int64_t start) {
  const std::int64_t* lengths = batch.lengths.get();
  for (std::uint64_t i = at; i < at + count;) {
    const std::uint64_t group = i / kBlockRecords;
    const std::uint64_t end = std::min(at + count, (group + 1) * kBlockRecords);
    std::int64_t longest = 0;
    std::int64_t chars = 0;
    if (i % kBlockRecords == 0) {
      batch.group_starts[group] = start;
      longest = lengths[i];
    } else {
      longest = batch.group_longest[group];
    }
    for (; i < end; ++i) {
      longest = std::max(longest, lengths[i]);
      chars += lengths[i] + 1;
    }
    batch.group_longest[group] = longest;
    start += chars;
  }
  return start;
}

RecordStore::Batch RecordStore::FreshBatch() {
  Batch batch;
  if (!spare_.empty()) {
    batch = std::move(spare_.back());
    spare_.pop_back();
    return batch;
  }
  batch.raws = std::make_unique_for_overwrite<std::uint8_t[]>(batch_records_ * kRecordSize);
  batch.lengths = std::make_unique_for_overwrite<std::int64_t[]>(batch_records_);
  batch.group_starts =
      std::make_unique_for_overwrite<std::int64_t[]>(batch_records_ / kBlockRecords);
  batch.group_longest =
      std::make_unique_for_overwrite<std::int64_t[]>(batch_records_ / kBlockRecords);
  batch.writer = std::make_unique<BitWriter>(batch_records_ / kBlockRecords * kBlockBound);
  return batch;
}

void RecordStore::Recycle(Batch&& batch) {
  if (spare_.size() < SpareBatches()) spare_.push_back(std::move(batch));
}

void RecordStore::OpenBatch() {
  TakePacked(false);
  Batch batch = FreshBatch();
  batch.first = size_;
  batches_.push_back(std::move(batch));
}

// No more batches wait than there are threads to pack them: the load waits for the oldest
// instead, so records never pile up unpacked.
void RecordStore::StartPacking(Batch& batch) {
  std::size_t packing = 0;
  for (const Batch& b : batches_) packing += b.packed.valid() ? 1 : 0;
  if (packing >= PackingThreads()) {
    for (Batch& b : batches_) {
      if (b.packed.valid()) {
        b.packed.wait();
        break;
      }
    }
  }
  TakePacked(false);
  const auto pack = [this, &batch] {
    return Pack(batch, batch_records_, *batch.writer, arena_, arena_mutex_);
  };
  try {
    batch.packed = PackingPool().Run<Packed>(pack);
  } catch (const std::system_error&) {
    // No thread to be had (a limit on the process, say): the batch is packed here, when it
    // is taken.
    batch.packed = std::async(std::launch::deferred, pack);
  }
}

// Moves the blocks of packed batches, oldest first, to `blocks_`; with `wait`, waits for the
// oldest one. A batch whose packing ran out of memory stays as it came, readable as ever,
// and so do the batches after it: only memory is lost, never a record.
void RecordStore::TakePacked(bool wait) {
  while (!batches_.empty() && batches_.front().packed.valid()) {
    std::future<Packed>& packed = batches_.front().packed;
    // A batch left to pack here counts as done: taking it packs it.
    if (!wait && packed.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return;
    wait = false;
    Packed done;
    try {
      done = packed.get();
    } catch (const std::bad_alloc&) {
      return;
    }
    blocks_.insert(blocks_.end(), done.blocks.begin(), done.blocks.end());
    aside_lengths_.insert(done.aside.begin(), done.aside.end());
    Recycle(std::move(batches_.front()));
    batches_.pop_front();
  }
}

void RecordStore::Settle() {
  while (!batches_.empty() && batches_.front().packed.valid()) TakePacked(true);
  for (Batch& batch : batches_) {
    if (batch.packed.valid()) batch.packed.wait();
  }
}

// Twice the threads: while each fills one, the next waits its turn, so none stands idle
// while the appending thread takes a batch.
std::size_t RecordStore::BatchesAtOnce() { return 2 * WorkThreads(LongWork::kPacking); }

// The batch's room is handed to the job and comes back with it; a batch that fails is let go.
void RecordStore::StartBatch(BatchFill fill, const SharedLineFormatter& formatter) {
  auto batch = std::make_shared<Batch>(FreshBatch());
  const std::uint64_t records = batch_records_;
  const auto job = [this, batch, fill = std::move(fill), formatter, records, dropped = dropped_] {
    return Fill(*batch, fill, formatter, records, *dropped, arena_, arena_mutex_);
  };
  try {
    started_.push_back(PackingPool().Run<Filled>(job));
  } catch (const std::system_error&) {
    // No thread to be had: the batch is filled here, when it is waited for.
    started_.push_back(std::async(std::launch::deferred, job));
  }
}

bool RecordStore::WaitBatch(std::chrono::milliseconds most) const {
  return !started_.empty() &&
         started_.front().wait_for(most) != std::future_status::timeout;
}

// A batch joins as the blocks it was packed into, behind the blocks of every batch before it,
// and only where a batch of the store would begin. One that cannot (it came short, memory ran
// out, records were appended one by one before it) is let go: its records are read again.
std::int64_t RecordStore::TakeBatch(std::uint64_t& count) {
  count = 0;
  if (started_.empty()) return 0;
  std::future<Filled> next = std::move(started_.front());
  started_.pop_front();
  Filled filled = next.get();
  if (!filled.packed || size_ % batch_records_ != 0) return 0;
  Settle();
  if (!batches_.empty()) return 0;  // one of them stays unpacked: memory ran out
  NoteRun(filled.formatter);
  for (Block block : filled.packed->blocks) {
    block.start += end_start_;
    blocks_.push_back(block);
  }
  for (const auto& [i, length] : filled.packed->aside) aside_lengths_.emplace(i + size_, length);
  count = filled.records;
  size_ += filled.records;
  end_start_ += filled.chars;
  Recycle(std::move(filled.batch));
  return filled.chars;
}

// The batches under way stop at their next part, and those not begun at once: a Stop during a
// load of a slow disk waits for one part of a read, not for every batch to be read.
void RecordStore::DropBatches() noexcept {
  if (started_.empty()) return;
  dropped_->store(true, std::memory_order_relaxed);
  while (!started_.empty()) {
    try {
      Filled filled = started_.front().get();
      if (filled.packed) Recycle(std::move(filled.batch));
    } catch (...) {
      // A batch that failed, or one that could not be kept, is simply gone.
    }
    started_.pop_front();
  }
  dropped_ = std::make_shared<std::atomic<bool>>(false);
}

// On a packing thread: fills, measures and packs a batch nobody else sees until it is taken,
// counting from its own first record. The records are read a few blocks at a time into a
// buffer of the thread's own, measured and packed while they are in the processor's cache:
// copying them whole into the batch first cost several times their reading. So a batch keeps
// no records: one that came short, or one memory ran out for, is only good to be read again.
RecordStore::Filled RecordStore::Fill(Batch& batch, const BatchFill& fill,
                                      const SharedLineFormatter& formatter,
                                      std::uint64_t records, const std::atomic<bool>& dropped,
                                      BlockArena& arena, std::mutex& arena_mutex) {
  constexpr std::uint64_t kChunkRecords = 16 * kBlockRecords;
  thread_local std::vector<RawRecord> chunk(kChunkRecords);
  std::optional<RecordLineFormatter> own;
  // A formatter that makes lines to measure them has buffers that serve one thread.
  if (!formatter->FixedDateTimes()) own.emplace(formatter->Settings());
  const RecordLineFormatter& measure = own ? *own : *formatter;
  // Lines whose length their fields give are measured from the fields read for packing.
  const bool fitted = formatter->FixedDateTimes();
  Filled filled;
  filled.formatter = formatter;
  batch.first = 0;
  batch.writer->Clear();
  Packed packed;
  std::vector<std::size_t> ends;
  std::int64_t start = 0;
  for (std::uint64_t at = 0; at < records; at += kChunkRecords) {
    if (dropped.load(std::memory_order_relaxed)) return filled;
    const std::uint64_t want = std::min(kChunkRecords, records - at);
    const std::size_t got = fill(std::span(chunk.data(), want));
    if (got < want) return filled;  // the file ends or fails within the batch
    std::int64_t* lengths = batch.lengths.get() + at;
    if (!fitted) measure.LineLengths(std::span<const RawRecord>(chunk.data(), got), lengths);
    for (std::uint64_t block = 0; block < got; block += kBlockRecords) {
      if (fitted) {
        PackFittedBlock(chunk.data() + block, lengths + block, *batch.writer);
      } else {
        PackBlock(chunk.data() + block, lengths + block, at + block, packed, *batch.writer);
      }
      ends.push_back(batch.writer->Size());
    }
    start = NoteLengths(batch, at, got, start);
  }
  try {
    FinishPacking(batch, ends, *batch.writer, arena, arena_mutex, packed);
  } catch (const std::bad_alloc&) {
    return filled;  // read again, record by record, where memory running out is handled
  }
  filled.records = records;
  filled.chars = start;
  filled.packed = std::move(packed);
  filled.batch = std::move(batch);
  return filled;
}

// On a packing thread: reads only the batch, which stays as it is until this is done, and
// writes only the batch's writer and a room of the arena taken under its lock.
RecordStore::Packed RecordStore::Pack(const Batch& batch, std::uint64_t records,
                                      BitWriter& writer, BlockArena& arena,
                                      std::mutex& arena_mutex) {
  Packed packed;
  writer.Clear();
  std::vector<std::size_t> ends;
  const auto* raws = reinterpret_cast<const RawRecord*>(batch.raws.get());
  for (std::uint64_t first = 0; first < records; first += kBlockRecords) {
    PackBlock(raws + first, batch.lengths.get() + first, batch.first + first, packed, writer);
    ends.push_back(writer.Size());
  }
  FinishPacking(batch, ends, writer, arena, arena_mutex, packed);
  return packed;
}

// The kBlockRecords records from `raws`, the first of them record `first` of the store,
// packed onto `writer`; lengths their fields do not give go aside.
void RecordStore::PackBlock(const RawRecord* raws, const std::int64_t* lengths,
                            std::uint64_t first, Packed& packed, BitWriter& writer) {
  ShownColumns shown;
  std::array<std::uint32_t, kBlockRecords> adjust;
  ShownColumnsOf(raws, shown);
  for (std::uint64_t far = Adjustments(shown, lengths, adjust.data()); far != 0; far &= far - 1) {
    const auto j = static_cast<unsigned>(std::countr_zero(far));
    adjust[j] = kAsideAdjust;
    packed.aside.emplace_back(first + j, lengths[j]);
  }
  EncodeBlock(shown, adjust.data(), writer);
}

// The kBlockRecords records from `raws`, whose lines take what their fields give, packed onto
// `writer`, those lengths into `lengths`: the fields of the records read for packing give them
// at no cost, and every adjustment is 0.
void RecordStore::PackFittedBlock(const RawRecord* raws, std::int64_t* lengths,
                                  BitWriter& writer) {
  ShownColumns shown;
  ShownColumnsOf(raws, shown);
  FixedWidthLineLengths(shown, lengths);
  static constexpr std::array<std::uint32_t, kBlockRecords> kNone{};
  EncodeBlock(shown, kNone.data(), writer);
}

// The batch's blocks go in as one copy: a read past a block's end lands in the next block
// of the same batch or in the copy's own slack, never where another thread writes. Only
// taking the room needs the lock; threads copy into their rooms side by side.
void RecordStore::FinishPacking(const Batch& batch, const std::vector<std::size_t>& ends,
                                const BitWriter& writer, BlockArena& arena,
                                std::mutex& arena_mutex, Packed& packed) {
  std::uint8_t* at = nullptr;
  {
    const std::lock_guard lock(arena_mutex);
    at = arena.Reserve(writer.Size());
  }
  BlockArena::Prepare(at, writer.Size());
  std::memcpy(at, writer.Data(), writer.Size());
  std::size_t begin = 0;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    packed.blocks.push_back({at + begin, batch.group_starts[k], batch.group_longest[k]});
    begin = ends[k];
  }
}

RawRecord RecordStore::RawIn(const Batch& batch, std::uint64_t at) {
  RawRecord raw;
  std::memcpy(raw.bytes.data(), batch.raws.get() + at * kRecordSize, kRecordSize);
  return raw;
}

RecordStore::Spot RecordStore::Unpacked(std::uint64_t i) const {
  const std::uint64_t local = i - blocks_.size() * kBlockRecords;
  return {&batches_[local / batch_records_], local % batch_records_};
}

std::int64_t RecordStore::PackedLength(const BlockView& view, std::uint64_t i, unsigned j) const {
  const std::uint32_t adjust = view.Adjust(j);
  if (adjust == kAsideAdjust) return aside_lengths_.at(i);
  return FieldLength(view.Digits(j), view.Duration(j)) + Unzigzag(adjust);
}

std::int64_t RecordStore::Length(std::uint64_t i) const {
  const std::uint64_t block = i / kBlockRecords;
  if (block >= blocks_.size()) {
    const Spot spot = Unpacked(i);
    return spot.batch->lengths[spot.at];
  }
  return PackedLength(BlockView(blocks_[block].data), i, static_cast<unsigned>(i % kBlockRecords));
}

std::int64_t RecordStore::GroupStart(std::uint64_t group) const {
  if (group < blocks_.size()) return blocks_[group].start;
  const Spot spot = Unpacked(group * kBlockRecords);
  return spot.batch->group_starts[spot.at / kBlockRecords];
}

std::int64_t RecordStore::GroupLongest(std::uint64_t group) const {
  if (group < blocks_.size()) return blocks_[group].longest;
  const Spot spot = Unpacked(group * kBlockRecords);
  return spot.batch->group_longest[spot.at / kBlockRecords];
}

std::int64_t RecordStore::LongestIn(std::uint64_t first, std::uint64_t last) const {
  std::int64_t longest = 0;
  std::uint64_t i = first;
  // Single records up to a block's start, whole blocks, then single records to the end.
  for (; i < last && i % kBlockRecords != 0; ++i) longest = std::max(longest, Length(i));
  for (; i + kBlockRecords <= last; i += kBlockRecords)
    longest = std::max(longest, GroupLongest(i / kBlockRecords));
  for (; i < last; ++i) longest = std::max(longest, Length(i));
  return longest;
}

std::int64_t RecordStore::Start(std::uint64_t i) const {
  if (i == size_) return end_start_;
  const std::uint64_t block = i / kBlockRecords;
  const auto j = static_cast<unsigned>(i % kBlockRecords);
  std::int64_t start = GroupStart(block);
  const std::uint64_t first = block * kBlockRecords;
  if (block >= blocks_.size()) {
    const Spot spot = Unpacked(first);
    for (unsigned k = 0; k < j; ++k) start += spot.batch->lengths[spot.at + k] + 1;
    return start;
  }
  const BlockView view(blocks_[block].data);
  for (unsigned k = 0; k < j; ++k) start += PackedLength(view, first + k, k) + 1;
  return start;
}

// Halving over the blocks' starts finds the block; a walk of at most one block finds the
// record.
std::uint64_t RecordStore::Find(std::uint64_t first, std::uint64_t last, std::int64_t start) const {
  std::uint64_t low = first / kBlockRecords;
  std::uint64_t high = (last - 1) / kBlockRecords;
  while (low < high) {
    const std::uint64_t mid = low + (high - low + 1) / 2;
    if (GroupStart(mid) <= start) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  std::uint64_t i = std::max(first, low * kBlockRecords);
  for (std::int64_t at = Start(i);; ++i) {
    at += Length(i) + 1;
    if (at > start) return i;
  }
}

RawRecord RecordStore::Raw(std::uint64_t i) const {
  const std::uint64_t block = i / kBlockRecords;
  if (block >= blocks_.size()) {
    const Spot spot = Unpacked(i);
    return RawIn(*spot.batch, spot.at);
  }
  return RawOf(BlockView(blocks_[block].data).Record(static_cast<unsigned>(i % kBlockRecords)).shown);
}

void RecordStore::RawBlock(std::uint64_t block, RawRecord* out) const {
  std::array<BlockRecord, kBlockRecords> records;
  BlockView(blocks_[block].data).DecodeAll(records.data());
  for (unsigned j = 0; j < kBlockRecords; ++j) out[j] = RawOf(records[j].shown);
}

void RecordStore::ShownBlock(std::uint64_t block, ShownRecord* out) const {
  BlockView(blocks_[block].data).DecodeShown(out);
}

ShownRecord RecordStore::Shown(std::uint64_t i) const {
  const std::uint64_t block = i / kBlockRecords;
  if (block >= blocks_.size()) {
    const Spot spot = Unpacked(i);
    return ShownOf(RawIn(*spot.batch, spot.at));
  }
  return BlockView(blocks_[block].data).Record(static_cast<unsigned>(i % kBlockRecords)).shown;
}

RecordStore::Run RecordStore::RunOf(std::uint64_t i) const {
  const auto next =
      std::upper_bound(runs_.begin(), runs_.end(), i,
                       [](std::uint64_t at, const FormatterRun& run) { return at < run.first; });
  const std::uint64_t last = next == runs_.end() ? size_ : next->first;
  return {std::prev(next)->first, last, std::prev(next)->formatter.get()};
}

// A read next to the one before unpacks the whole block: walks over many lines cost a
// block's decoding once, not a walk within the block for every record.
const RawRecord& RecordReader::Raw(std::uint64_t i) {
  const std::uint64_t block = i / kBlockRecords;
  const bool in_order = i == last_ + 1 || i + 1 == last_;  // forward or backward
  last_ = i;
  if (block == block_) return block_raws_[i % kBlockRecords];
  if (in_order && block < store_.PackedBlocks()) {
    store_.RawBlock(block, block_raws_.data());
    block_ = block;
    return block_raws_[i % kBlockRecords];
  }
  single_ = store_.Raw(i);
  return single_;
}

// As Raw, a read next to the one before unpacks the whole block; a record read alone, or
// one not packed yet, is decoded from its bytes.
void RecordReader::Decode(std::uint64_t i, DecodedRecord& out) {
  const std::uint64_t block = i / kBlockRecords;
  const bool in_order = i == last_ + 1 || i + 1 == last_;
  if (block != shown_block_ && in_order && block < store_.PackedBlocks()) {
    store_.ShownBlock(block, block_shown_.data());
    shown_block_ = block;
  }
  if (block == shown_block_) {
    last_ = i;
    return DecodeShown(block_shown_[i % kBlockRecords], out);
  }
  DecodeRecord(Raw(i), out);
}

// A few records cost less one by one, each a walk over the fields before it, than the whole
// block; records not packed yet are read from their bytes.
const ShownRecord* RecordReader::Shown(std::uint64_t first, std::uint64_t last) {
  constexpr std::uint64_t kWholeBlockFrom = 4;
  const std::uint64_t block = first / kBlockRecords;
  const auto at = static_cast<std::size_t>(first % kBlockRecords);
  if (block != shown_block_ && last - first >= kWholeBlockFrom && block < store_.PackedBlocks()) {
    store_.ShownBlock(block, block_shown_.data());
    shown_block_ = block;
  }
  if (block == shown_block_) return &block_shown_[at];
  for (std::uint64_t i = first; i < last; ++i) span_shown_[i - first] = store_.Shown(i);
  return span_shown_.data();
}

std::string_view RecordRenderer::Utf8(std::uint64_t i) {
  // A walk over many lines stays within one run: the formatter is looked up once per run.
  if (i < run_.first || i >= run_.last) {
    run_ = store_.RunOf(i);
    run_.formatter = formatters_.For(run_.formatter);
  }
  reader_.Decode(i, decoded_);
  utf8_.clear();
  run_.formatter->AppendLine(decoded_, utf8_);
  return utf8_;
}

const RecordLineFormatter* ThreadFormatters::For(const RecordLineFormatter* load) {
  if (!own_) return load;
  for (const auto& [of, made] : made_) {
    if (of == load) return made.get();
  }
  made_.emplace_back(load, std::make_unique<RecordLineFormatter>(load->Settings()));
  return made_.back().second.get();
}

std::u16string_view RecordRenderer::Utf16(std::uint64_t i) {
  const std::string_view utf8 = Utf8(i);
  utf16_.clear();
  AppendUtf16(utf8, utf16_);
  return utf16_;
}

}  // namespace tirview::detail
