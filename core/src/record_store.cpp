#include "record_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tirview/core/text.h"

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

std::uint32_t Zigzag(std::int64_t value) {
  return static_cast<std::uint32_t>(value < 0 ? -2 * value - 1 : 2 * value);
}

std::int64_t Unzigzag(std::uint32_t value) {
  return value % 2 == 0 ? std::int64_t{value / 2} : -std::int64_t{value / 2} - 1;
}

}  // namespace

void RecordStore::Clear() {
  blocks_ = {};
  arena_.Clear();
  aside_lengths_.clear();
  runs_.clear();
  size_ = 0;
  end_start_ = 0;
  pending_start_ = 0;
}

void RecordStore::Append(const RawRecord& raw, std::int64_t length,
                         const SharedLineFormatter& formatter) {
  Take(ShownOf(raw), length, formatter);
}

// With the usual settings the length follows from the fields read anyway: nothing is
// rendered or read twice.
std::int64_t RecordStore::Append(const RawRecord& raw, const SharedLineFormatter& formatter) {
  const ShownRecord shown = ShownOf(raw);
  const std::int64_t length = formatter->FixedDateTimes()
                                  ? FieldLength(shown.digits, shown.duration)
                                  : static_cast<std::int64_t>(formatter->LineLength(raw));
  Take(shown, length, formatter);
  return length;
}

// The hot path of a load: the record's shown fields go into the pending block, which is
// packed once it is whole.
void RecordStore::Take(const ShownRecord& shown, std::int64_t length,
                       const SharedLineFormatter& formatter) {
  const auto j = static_cast<unsigned>(size_ % kBlockRecords);
  if (j == 0) pending_start_ = end_start_;
  BlockRecord& record = pending_[j];
  record.shown = shown;
  const std::int64_t difference = length - FieldLength(record.shown.digits, record.shown.duration);
  if (difference > -(std::int64_t{1} << 30) && difference < (std::int64_t{1} << 30)) {
    record.adjust = Zigzag(difference);
  } else {
    record.adjust = kAsideAdjust;
    aside_lengths_[size_] = length;
  }
  if (runs_.empty() || runs_.back().formatter != formatter) runs_.push_back({size_, formatter});
  end_start_ += length + 1;
  ++size_;
  if (j + 1 == kBlockRecords) PackPending();
}

void RecordStore::PackPending() {
  writer_.Clear();
  EncodeBlock(pending_.data(), writer_);
  blocks_.push_back({arena_.Add(writer_.Data(), writer_.Size()), pending_start_});
}

std::int64_t RecordStore::LengthOf(std::uint64_t i, unsigned digits, std::uint32_t duration,
                                   std::uint32_t adjust) const {
  if (adjust == kAsideAdjust) return aside_lengths_.at(i);
  return FieldLength(digits, duration) + Unzigzag(adjust);
}

std::int64_t RecordStore::Length(std::uint64_t i) const {
  const std::uint64_t block = i / kBlockRecords;
  const auto j = static_cast<unsigned>(i % kBlockRecords);
  if (block == blocks_.size()) {
    const BlockRecord& record = pending_[j];
    return LengthOf(i, record.shown.digits, record.shown.duration, record.adjust);
  }
  const BlockView view(blocks_[block].data);
  return LengthOf(i, view.Digits(j), view.Duration(j), view.Adjust(j));
}

std::int64_t RecordStore::BlockStart(std::uint64_t block) const {
  return block == blocks_.size() ? pending_start_ : blocks_[block].start;
}

std::int64_t RecordStore::Start(std::uint64_t i) const {
  if (i == size_) return end_start_;
  const std::uint64_t block = i / kBlockRecords;
  const auto j = static_cast<unsigned>(i % kBlockRecords);
  std::int64_t start = BlockStart(block);
  const std::uint64_t first = block * kBlockRecords;
  if (block == blocks_.size()) {
    for (unsigned k = 0; k < j; ++k) {
      const BlockRecord& record = pending_[k];
      start += LengthOf(first + k, record.shown.digits, record.shown.duration, record.adjust) + 1;
    }
    return start;
  }
  const BlockView view(blocks_[block].data);
  for (unsigned k = 0; k < j; ++k) {
    start += LengthOf(first + k, view.Digits(k), view.Duration(k), view.Adjust(k)) + 1;
  }
  return start;
}

// Halving over the blocks' starts finds the block; a walk of at most one block finds the
// record.
std::uint64_t RecordStore::Find(std::uint64_t first, std::uint64_t last, std::int64_t start) const {
  std::uint64_t low = first / kBlockRecords;
  std::uint64_t high = (last - 1) / kBlockRecords;
  while (low < high) {
    const std::uint64_t mid = low + (high - low + 1) / 2;
    if (BlockStart(mid) <= start) {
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

BlockRecord RecordStore::RecordAt(std::uint64_t i) const {
  const std::uint64_t block = i / kBlockRecords;
  const auto j = static_cast<unsigned>(i % kBlockRecords);
  if (block == blocks_.size()) return pending_[j];
  return BlockView(blocks_[block].data).Record(j);
}

RawRecord RecordStore::Raw(std::uint64_t i) const { return RawOf(RecordAt(i).shown); }

void RecordStore::RawBlock(std::uint64_t block, RawRecord* out) const {
  std::array<BlockRecord, kBlockRecords> records;
  BlockView(blocks_[block].data).DecodeAll(records.data());
  for (unsigned j = 0; j < kBlockRecords; ++j) out[j] = RawOf(records[j].shown);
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
  const bool whole = (block + 1) * kBlockRecords <= store_.Size();
  if (block == block_) return block_raws_[i % kBlockRecords];
  if (in_order && whole) {
    store_.RawBlock(block, block_raws_.data());
    block_ = block;
    return block_raws_[i % kBlockRecords];
  }
  single_ = store_.Raw(i);
  return single_;
}

std::string_view RecordRenderer::Utf8(std::uint64_t i) {
  // A walk over many lines stays within one run: the formatter is looked up once per run.
  if (i < run_.first || i >= run_.last) run_ = store_.RunOf(i);
  DecodeRecord(reader_.Raw(i), decoded_);
  utf8_.clear();
  run_.formatter->AppendLine(decoded_, utf8_);
  return utf8_;
}

std::u16string_view RecordRenderer::Utf16(std::uint64_t i) {
  const std::string_view utf8 = Utf8(i);
  utf16_.clear();
  AppendUtf16(utf8, utf16_);
  return utf16_;
}

}  // namespace tirview::detail
