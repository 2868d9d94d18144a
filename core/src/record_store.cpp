/*
 * Stores records in fixed-size chunks and turns them back into lines on demand. Append writes a
 * record's bytes and line length and keeps two figures per group: where its first line starts and
 * its longest length. Start, Find and LongestIn use those figures and walk single lengths only
 * inside a group. RecordRenderer gets a record's formatter from RunOf by way of ThreadFormatters,
 * then decodes the bytes and formats the line into buffers it reuses.
 */
#include "record_store.h"

#include <algorithm>
#include <cstring>

#include "tirview/core/text.h"

namespace tirview::detail {

void RecordStore::Clear() {
  chunks_.clear();
  long_lengths_.clear();
  runs_.clear();
  // Append opens a chunk only when size_ is a multiple of kChunkRecords, so a size left over here
  // would have it use back() of an empty vector.
  size_ = 0;
  end_start_ = 0;
}

// The hot path of a load: a copy of 44 bytes, one length and, once per group, a start.
// A new chunk's memory is left untouched until records fill it.
void RecordStore::Append(const RawRecord& raw, std::int64_t length,
                         const SharedLineFormatter& formatter) {
  const std::uint64_t at = size_ % kChunkRecords;
  if (at == 0) {
    chunks_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(kChunkRecords * kRecordSize),
                       std::make_unique_for_overwrite<std::uint16_t[]>(kChunkRecords),
                       std::make_unique_for_overwrite<std::int64_t[]>(kGroupsPerChunk),
                       std::make_unique_for_overwrite<std::int64_t[]>(kGroupsPerChunk)});
  }
  Chunk& chunk = chunks_.back();
  std::memcpy(chunk.bytes.get() + at * kRecordSize, raw.bytes.data(), kRecordSize);
  if (at % kGroupRecords == 0) {
    chunk.group_starts[at / kGroupRecords] = end_start_;
    chunk.group_longest[at / kGroupRecords] = length;
  } else {
    std::int64_t& longest = chunk.group_longest[at / kGroupRecords];
    longest = std::max(longest, length);
  }
  // kLongLength doubles as the mark for "look in the map": 65534 is stored in place, 65535 itself
  // already goes to the map, so a reader that meets the mark finds an entry.
  if (length >= kLongLength) {
    chunk.lengths[at] = kLongLength;
    long_lengths_[size_] = length;
  } else {
    chunk.lengths[at] = static_cast<std::uint16_t>(length);
  }
  // Only the last run is compared, so a formatter that returns after another opens a new run;
  // runs_ stays sorted by first, as RunOf's search needs.
  if (runs_.empty() || runs_.back().formatter != formatter) runs_.push_back({size_, formatter});
  // The extra 1 is the line break: lengths 3 and 5 give starts 0 and 4, and an end of 10.
  end_start_ += length + 1;
  ++size_;
}

std::int64_t RecordStore::Length(std::uint64_t i) const {
  const std::uint16_t length = chunks_[i / kChunkRecords].lengths[i % kChunkRecords];
  return length == kLongLength ? long_lengths_.at(i) : length;
}

std::int64_t RecordStore::LongestIn(std::uint64_t first, std::uint64_t last) const {
  std::int64_t longest = 0;
  std::uint64_t i = first;
  // Single records up to a group's start, whole groups, then single records to the end.
  for (; i < last && i % kGroupRecords != 0; ++i) longest = std::max(longest, Length(i));
  // For [60, 200) this takes groups 1 and 2 (64 to 191), leaving 60 to 63 and 192 to 199 to the
  // single steps.
  for (; i + kGroupRecords <= last; i += kGroupRecords) {
    const std::uint64_t group = i / kGroupRecords;
    longest = std::max(longest,
                       chunks_[group / kGroupsPerChunk].group_longest[group % kGroupsPerChunk]);
  }
  for (; i < last; ++i) longest = std::max(longest, Length(i));
  return longest;
}

std::int64_t RecordStore::GroupStart(std::uint64_t group) const {
  return chunks_[group / kGroupsPerChunk].group_starts[group % kGroupsPerChunk];
}

std::int64_t RecordStore::Start(std::uint64_t i) const {
  // The end has no record, and after a full chunk no chunk either, so it must not reach the
  // lookups below.
  if (i == size_) return end_start_;
  std::uint64_t from = i - i % kGroupRecords;
  std::int64_t start = GroupStart(i / kGroupRecords);
  const std::uint16_t* lengths = chunks_[i / kChunkRecords].lengths.get();
  for (; from < i; ++from) {
    const std::uint16_t length = lengths[from % kChunkRecords];
    start += (length == kLongLength ? long_lengths_.at(from) : length) + 1;
  }
  return start;
}

// Halving over the groups' starts finds the group; a walk of at most one group finds the
// record.
std::uint64_t RecordStore::Find(std::uint64_t first, std::uint64_t last, std::int64_t start) const {
  std::uint64_t low = first / kGroupRecords;
  std::uint64_t high = (last - 1) / kGroupRecords;
  while (low < high) {
    // Rounded up, since low = mid must advance: with low 4 and high 5, rounding down would give 4
    // forever.
    const std::uint64_t mid = low + (high - low + 1) / 2;
    if (GroupStart(mid) <= start) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // The group found may begin before first. The walk has no check against last: start <
  // Start(last) is what ends it.
  std::uint64_t i = std::max(first, low * kGroupRecords);
  for (std::int64_t at = Start(i);; ++i) {
    at += Length(i) + 1;
    if (at > start) return i;
  }
}

RawRecord RecordStore::Raw(std::uint64_t i) const {
  RawRecord raw;
  std::memcpy(raw.bytes.data(),
              chunks_[i / kChunkRecords].bytes.get() + i % kChunkRecords * kRecordSize,
              kRecordSize);
  return raw;
}

RecordStore::Run RecordStore::RunOf(std::uint64_t i) const {
  const auto next =
      std::upper_bound(runs_.begin(), runs_.end(), i,
                       [](std::uint64_t at, const FormatterRun& run) { return at < run.first; });
  // The last run ends at the present size, so a renderer holding it looks again on reaching
  // records appended later.
  const std::uint64_t last = next == runs_.end() ? size_ : next->first;
  return {std::prev(next)->first, last, std::prev(next)->formatter.get()};
}

std::string_view RecordRenderer::Utf8(std::uint64_t i) {
  // A walk over many lines stays within one run: the formatter is looked up once per run.
  if (i < run_.first || i >= run_.last) {
    // The initial run [1, 0) holds no index, so the first call always comes here.
    run_ = store_.RunOf(i);
    run_.formatter = formatters_.For(run_.formatter);
  }
  DecodeRecord(store_.Raw(i), decoded_);
  utf8_.clear();
  run_.formatter->AppendLine(decoded_, utf8_);
  return utf8_;
}

const RecordLineFormatter* ThreadFormatters::For(const RecordLineFormatter* load) {
  if (!own_) return load;
  for (const auto& [of, made] : made_) {
    if (of == load) return made.get();
  }
  // Each formatter is allocated on its own, so pointers handed out earlier stay valid when made_
  // grows.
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
