#pragma once
// The loaded records behind a document: 44 bytes each plus the length of their line.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tirview/core/record.h"
#include "tirview/core/record_line.h"

namespace tirview::detail {

/// The records appended since the last Clear, in order, each with the UTF-16 length of its
/// line and the formatter of its load. It only grows, so a record's index never changes.
/// "Start" of a record is where its line would begin if every line before it, back to
/// record 0, were followed by a line break.
class RecordStore {
 public:
  /// Number of records held.
  std::uint64_t Size() const { return size_; }
  /// Forgets every record.
  void Clear();
  /// Adds `raw`, whose line by `formatter` takes `length` UTF-16 code units.
  void Append(const RawRecord& raw, std::int64_t length, const SharedLineFormatter& formatter);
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
  /// The bytes of record `i` (< Size()).
  RawRecord Raw(std::uint64_t i) const;

  /// The records [first, last) that share one formatter.
  struct Run {
    std::uint64_t first;
    std::uint64_t last;
    const RecordLineFormatter* formatter;
  };
  /// The run that holds record `i` (< Size()).
  Run RunOf(std::uint64_t i) const;

 private:
  // Records sit in chunks of fixed size, so growing never moves or copies what is stored
  // and a huge load never needs one huge allocation. Within a chunk, a start is kept for
  // every group of records; the rest of a start is summed from the lengths.
  static constexpr std::uint64_t kChunkRecords = 1 << 16;
  static constexpr std::uint64_t kGroupRecords = 64;
  static constexpr std::uint64_t kGroupsPerChunk = kChunkRecords / kGroupRecords;
  // A length this large or larger is kept aside; lines of records are far shorter.
  static constexpr std::uint16_t kLongLength = 0xFFFF;

  struct Chunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::unique_ptr<std::uint16_t[]> lengths;
    std::unique_ptr<std::int64_t[]> group_starts;
    std::unique_ptr<std::int64_t[]> group_longest;
  };
  struct FormatterRun {
    std::uint64_t first;
    SharedLineFormatter formatter;
  };

  std::int64_t GroupStart(std::uint64_t group) const;

  std::vector<Chunk> chunks_;
  std::unordered_map<std::uint64_t, std::int64_t> long_lengths_;
  std::vector<FormatterRun> runs_;
  std::uint64_t size_ = 0;
  std::int64_t end_start_ = 0;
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
      : store_(store), formatters_(own_formatters) {}
  /// The line of record `i` in UTF-8, valid until the next call.
  std::string_view Utf8(std::uint64_t i);
  /// The line of record `i` in UTF-16, valid until the next call.
  std::u16string_view Utf16(std::uint64_t i);

 private:
  const RecordStore& store_;
  ThreadFormatters formatters_;
  RecordStore::Run run_{1, 0, nullptr};
  DecodedRecord decoded_;
  std::string utf8_;
  std::u16string utf16_;
};

}  // namespace tirview::detail
