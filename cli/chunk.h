#pragma once
// A run of records formatted as one piece of tirdump's output.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "line_style.h"
#include "line_writer.h"
#include "tirview/core/file/buffer_file.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"
#include "tirview/platform/byte_buffer.h"

namespace tirview::cli {

/// A run of consecutive records of the file and, once read and formatted, their lines.
struct Chunk {
  std::uint64_t first = 0;             // the file position of the chunk's first record
  std::size_t planned = 0;             // records from `first`, within the length then known
  std::uint64_t known_size = 0;        // that length, in records
  std::size_t count = 0;               // records read: fewer when the file was cut short
  platform::ByteBuffer bytes;          // the lines in code page 1251, each ended by CR LF
  std::vector<std::size_t> line_ends;  // where each line ends in `bytes`, its break included
  std::exception_ptr error;            // what stopped reading or formatting, if anything: the
                                       // lines of the `count` records before it are there
};

/// Reads and formats chunks one after another; one per thread, as its caches fill while it
/// works.
class ChunkFormatter {
 public:
  /// Reads from `file` chunks of up to `chunk_records` records, written in `style` under
  /// `settings`.
  ChunkFormatter(const BufferFile& file, const FormatSettings& settings, LineStyle style,
                 std::size_t chunk_records);

  /// Reads the records `chunk` plans and fills its lines; a failure lands in its error, after
  /// the lines of the records read before it.
  void Format(Chunk& chunk) noexcept;

 private:
  void FormatLines(Chunk& chunk);
  void ReadRecords(Chunk& chunk, std::size_t planned);

  const BufferFile& file_;
  std::size_t chunk_records_;
  std::vector<RawRecord> records_;
  RecordLineFormatter lines_;
  LineWriter writer_;
  DecodedRecord decoded_;  // reused, so a record allocates nothing once its strings have grown
};

}  // namespace tirview::cli
