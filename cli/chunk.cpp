#include "chunk.h"

#include <algorithm>
#include <span>

namespace tirview::cli {
namespace {

// A line under the usual settings takes about 80 bytes. Room for more keeps a chunk's buffer
// from moving while it fills (each move of a large block is a costly unmapping), and pages
// never touched cost nothing.
constexpr std::size_t kLineRoom = 128;

}  // namespace

ChunkFormatter::ChunkFormatter(const BufferFile& file, const FormatSettings& settings,
                               LineStyle style, std::size_t chunk_records)
    : file_(file),
      chunk_records_(chunk_records),
      lines_(settings),
      writer_(style, RecordLinesAreAscii(settings)) {}

// Runs on a worker thread, where an escaping exception would end the program: it is kept
// with the chunk instead and raised when the chunk's turn to be written comes.
void ChunkFormatter::Format(Chunk& chunk) noexcept {
  chunk.error = nullptr;
  chunk.count = 0;
  try {
    FormatLines(chunk);
  } catch (...) {
    chunk.error = std::current_exception();
  }
}

// Each worker reads its own chunks: copying the file's bytes costs about as much as making
// lines of them, so one thread reading for all would hold the others back.
void ChunkFormatter::FormatLines(Chunk& chunk) {
  // Made on this thread, on first use, so the workers clear their pages at the same time.
  if (records_.empty()) records_.resize(chunk_records_);
  const std::size_t planned = std::min(chunk.planned, records_.size());
  chunk.bytes.Clear();  // both keep their capacity from chunk to chunk
  chunk.line_ends.clear();
  chunk.bytes.Reserve(planned * kLineRoom);
  chunk.line_ends.reserve(planned);
  try {
    ReadRecords(chunk, planned);
  } catch (...) {
    // The lines of the records that came before the failure are still made and written.
    chunk.error = std::current_exception();
  }
  for (std::size_t i = 0; i < chunk.count; ++i) {
    DecodeRecord(records_[i], decoded_);
    writer_.Append(decoded_, lines_, chunk.bytes);
    chunk.line_ends.push_back(chunk.bytes.Size());
  }
}

// A read that stops short is either the file's end or a failure met after some records: one
// more read from there tells which, returning nothing at the end and raising the failure.
void ChunkFormatter::ReadRecords(Chunk& chunk, std::size_t planned) {
  while (chunk.count < planned) {
    const std::size_t got =
        file_.ReadRecordsAt(RecordCount{chunk.first + chunk.count},
                            std::span(records_.data() + chunk.count, planned - chunk.count));
    if (got == 0) return;
    chunk.count += got;
  }
}

}  // namespace tirview::cli
