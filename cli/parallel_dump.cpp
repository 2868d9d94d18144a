#include "parallel_dump.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "chunk.h"
#include "interrupt.h"
#include "tirview/core/file/buffer_file.h"
#include "tirview/core/file/loader.h"
#include "tirview/core/record/record_csv.h"
#include "tirview/core/system/ordered_pipeline.h"
#include "tirview/core/system/work_threads.h"
#include "tirview/platform/thread_hand_over.h"

namespace tirview::cli {
namespace {

// Below this many records starting threads costs more than it saves.
constexpr std::uintmax_t kParallelRecords = 65536;
// Chunks per worker: one being formatted, one formatted and waiting to be written.
constexpr std::size_t kChunksPerWorker = 2;

// Chunks read and formatted on worker threads, written back in file order.
using ChunkPipeline = OrderedPipeline<Chunk>;

// Plans the next chunk from `position` on, as far as the file reaches by the loader's own end
// rule: false when no record is there now.
bool PlanChunk(BufferFile& file, std::uint64_t& position, std::size_t chunk_records,
               Chunk& chunk) {
  const std::uint64_t known = file.LengthFrom(RecordCount{position}).value;
  if (position >= known) return false;
  chunk.first = position;
  chunk.planned =
      static_cast<std::size_t>(std::min<std::uint64_t>(known - position, chunk_records));
  chunk.known_size = known;
  position += chunk.planned;
  return true;
}

// Plans chunks while one is free. A failure to ask the length is kept, to be raised in its
// turn, after the lines of every chunk planned before it.
std::exception_ptr FillPipeline(BufferFile& file, std::uint64_t& position,
                                std::size_t chunk_records, ChunkPipeline& pipeline) {
  try {
    while (Chunk* chunk = pipeline.Free()) {
      if (interrupted.load(std::memory_order_relaxed) ||
          !PlanChunk(file, position, chunk_records, *chunk))
        break;
      pipeline.Submit();
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Where the last whole line made ends: a failure while formatting may leave part of a line.
std::size_t LinesEnd(const Chunk& chunk) {
  return chunk.line_ends.empty() ? 0 : chunk.line_ends.back();
}

// Each percentage shows once the line of the record it was reached at is written, the
// percentage taken of the length known when its chunk was planned, as the loader shows it.
void WriteWithProgress(const Chunk& chunk, const platform::ByteWriter& output,
                       TerminalProgress& progress) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < chunk.line_ends.size(); ++i) {
    const int percent =
        LoadProgressPercent(RecordCount{chunk.first + i}, RecordCount{chunk.known_size});
    if (percent == progress.ShownPercent()) continue;
    output(std::string_view(chunk.bytes.Data() + written, chunk.line_ends[i] - written));
    written = chunk.line_ends[i];
    progress.Show(percent);
  }
  output(std::string_view(chunk.bytes.Data() + written, LinesEnd(chunk) - written));
}

// The lines made before a failure are written, then the failure is raised.
void WriteChunk(const Chunk& chunk, const platform::ByteWriter& output,
                TerminalProgress& progress) {
  if (progress.Enabled()) {
    WriteWithProgress(chunk, output, progress);
  } else {
    output(std::string_view(chunk.bytes.Data(), LinesEnd(chunk)));
  }
  if (chunk.error) std::rethrow_exception(chunk.error);
}

// The chunks are written while the pipeline lives; it stops its workers as it goes, on every
// way out, before the caller may close the file they read. The formatters are made here,
// before any thread starts, so a failure to make one is an ordinary exception of this thread.
void WriteChunks(BufferFile& file, const platform::ByteWriter& output,
                 const FormatSettings& settings, LineStyle style, unsigned workers,
                 TerminalProgress& progress) {
  const std::size_t chunk_records = platform::PreferredChunkRecords();
  std::vector<ChunkPipeline::Maker> makers;
  for (unsigned i = 0; i < workers; ++i)
    makers.emplace_back(
        [formatter = std::make_shared<ChunkFormatter>(file, settings, style, chunk_records)](
            Chunk& chunk) { formatter->Format(chunk); });
  ChunkPipeline pipeline(kChunksPerWorker * workers, std::move(makers));
  std::uint64_t position = 0;
  std::exception_ptr plan_error;
  for (;;) {
    if (!plan_error) plan_error = FillPipeline(file, position, chunk_records, pipeline);
    const Chunk* chunk = pipeline.Oldest();
    if (chunk == nullptr) {
      if (plan_error) std::rethrow_exception(plan_error);
      return;
    }
    WriteChunk(*chunk, output, progress);
    if (chunk->count < chunk->planned) return;  // cut short by another program: its end
    pipeline.ReleaseOldest();
    if (interrupted.load(std::memory_order_relaxed)) return;
  }
}

}  // namespace

// As many as the CPUs this process may use (its affinity, its quota) and the dump gains from.
unsigned UsableWorkers() { return WorkThreads(LongWork::kDumping); }

unsigned ParallelWorkers(const std::filesystem::path& input) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(input, error);
  const unsigned cores = UsableWorkers();
  if (error || bytes / kRecordSize < kParallelRecords || cores < 2) return 0;
  return cores;
}

// This thread plans the chunks in file order and writes them in file order while the workers
// read and format them. The end comes when the position has reached the file's length, asked
// anew, with no chunk left in flight, so records appended before the last lines are written
// are still read; or with a chunk that came short because the file was cut.
void DumpInParallel(const std::filesystem::path& input, const platform::ByteWriter& output,
                    const FormatSettings& settings, LineStyle style, bool& header_due,
                    unsigned workers, TerminalProgress& progress) {
  BufferFile file(input);
  // Opened: the header may go out now, never before.
  if (style == LineStyle::kCsv && header_due) {
    output(kCsvHeader);
    header_due = false;
  }
  WriteChunks(file, output, settings, style, workers, progress);
  if (!interrupted.load(std::memory_order_relaxed)) file.Close();
}

}  // namespace tirview::cli
