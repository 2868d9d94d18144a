#pragma once
// A buffer file open for reading, record by record.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "tirview/core/record/record.h"

namespace tirview {

/// A count of whole records, or a position measured in records.
struct RecordCount {
  std::uint64_t value = 0;
  auto operator<=>(const RecordCount&) const = default;
};

/// A buffer file opened read-only, letting other programs read and write it meanwhile.
/// Sizes and positions are 64-bit. Every failure throws IoError.
class BufferFile {
 public:
  /// Opens an existing regular file for reading, never waiting; anything else (a directory,
  /// a FIFO, a device) is refused as access denied.
  explicit BufferFile(const std::filesystem::path& path);
  /// Closes the file if still open, ignoring any error.
  ~BufferFile();
  BufferFile(const BufferFile&) = delete;
  BufferFile& operator=(const BufferFile&) = delete;

  /// The file's current length in whole records, asked of the system now.
  RecordCount SizeInRecords();
  /// The length in whole records as last asked of the system (at open, by SizeInRecords or
  /// when reading ahead); never asks anew.
  RecordCount KnownSizeInRecords() const { return RecordCount{known_size_}; }
  /// How far reading may go from `position`: the length last known, asked anew of the system
  /// once `position` has reached it. So records appended by another program are found, and a
  /// file cut short simply ends there.
  RecordCount LengthFrom(RecordCount position);
  /// The read position in records.
  RecordCount PositionInRecords() const { return RecordCount{position_}; }
  /// Moves the read position to `position` records from the start.
  void Seek(RecordCount position);
  /// Reads the next record; a short read throws IoError(100).
  void ReadRecord(RawRecord& record);
  /// Reads the next records, at least one and at most `most` (>= 1), as many as are read
  /// ahead already; a short read throws IoError(100). They last until the next read.
  std::span<const RawRecord> ReadRecords(std::size_t most);
  /// Reads up to `records.size()` records from `position` with one system read, as far as
  /// the file reaches at that moment; returns how many whole records came. A failure after
  /// whole records came stops the read there without an error: reading on from there raises
  /// it. Leaves the read position and the known length alone, so several threads may read at
  /// once.
  std::size_t ReadRecordsAt(RecordCount position, std::span<RawRecord> records) const;
  /// Closes the file; later calls other than Close throw.
  void Close();
  /// Whether the file is open.
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void RequireOpen() const;
  void Refill();

  int fd_ = -1;
  std::uint64_t position_ = 0;        // records handed out so far
  std::uint64_t known_size_ = 0;      // last size read, in records
  std::vector<std::uint8_t> buffer_;  // records read ahead, whole records only
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_len_ = 0;
};

}  // namespace tirview
