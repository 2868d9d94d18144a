#pragma once
// A buffer file open for reading, record by record.

#include <cstdint>
#include <compare>
#include <filesystem>
#include <vector>

#include "tirview/core/record.h"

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
  /// Opens an existing file for reading.
  explicit BufferFile(const std::filesystem::path& path);
  ~BufferFile();
  BufferFile(const BufferFile&) = delete;
  BufferFile& operator=(const BufferFile&) = delete;

  /// The file's current length in whole records, asked of the system now.
  RecordCount SizeInRecords();
  /// The read position in records.
  RecordCount PositionInRecords() const { return RecordCount{position_}; }
  /// Reads the next record; a short read throws IoError(100).
  void ReadRecord(RawRecord& record);
  /// Closes the file; later calls other than Close throw.
  void Close();
  /// Whether the file is open.
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void Refill();

  int fd_ = -1;
  std::uint64_t position_ = 0;       // records handed out so far
  std::uint64_t known_size_ = 0;     // last size read, in records
  std::vector<std::uint8_t> buffer_;  // records read ahead, whole records only
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_len_ = 0;
};

}  // namespace tirview
