#pragma once
// Chunks formatted on worker threads and handed back strictly in the order they went in.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "chunk.h"
#include "tirview/core/file/buffer_file.h"
#include "tirview/core/record/format_settings.h"

namespace tirview::cli {

/// A fixed ring of chunks, so the memory used does not grow with the file: one thread plans
/// free chunks and submits them, workers read and format them, the same thread takes them
/// back oldest first. All calls come from that one thread.
class ChunkPipeline {
 public:
  /// Starts `workers` threads, each reading `file` and writing records in `style` under
  /// `settings` on its own, over `chunks` chunks of up to `chunk_records` records.
  ChunkPipeline(const BufferFile& file, const FormatSettings& settings, LineStyle style,
                unsigned workers, std::size_t chunks, std::size_t chunk_records);
  /// Stops the workers; chunks not yet formatted are dropped.
  ~ChunkPipeline();
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  /// The next chunk to plan; nullptr while all are in flight.
  Chunk* Free();
  /// Sends the chunk Free() gave to be read and formatted.
  void Submit();
  /// Waits for the oldest chunk submitted to be formatted; nullptr when none is in flight.
  const Chunk* WaitOldest();
  /// Gives the chunk WaitOldest() gave back for reuse.
  void ReleaseOldest();

 private:
  struct Slot {
    Chunk chunk;
    bool formatted = false;  // guarded by mutex_
  };

  void Work(ChunkFormatter& formatter);
  void Stop() noexcept;
  Slot& SlotAt(std::size_t offset) { return ring_[(oldest_ + offset) % ring_.size()]; }

  std::vector<Slot> ring_;
  std::size_t oldest_ = 0;     // the slot of the oldest chunk in flight
  std::size_t in_flight_ = 0;  // chunks submitted and not yet released
  std::mutex mutex_;
  std::condition_variable work_;       // a chunk was queued, or the workers are to stop
  std::condition_variable formatted_;  // a chunk was formatted
  std::deque<Slot*> queue_;            // submitted, not yet taken by a worker; guarded
  bool stopping_ = false;              // guarded
  const Slot* awaited_ = nullptr;      // the chunk WaitOldest() waits for, if it waits; guarded
  std::vector<std::unique_ptr<ChunkFormatter>> formatters_;
  std::vector<std::thread> threads_;
};

}  // namespace tirview::cli
