#pragma once
// Searching a batch of visits on several threads at once.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "search/find_needle.h"
#include "search/find_scan.h"
#include "document/piece_table.h"

namespace tirview::detail {

/// Splits each batch of visits into chunks that the calling thread and worker threads take
/// in turn; the first match in search order wins. Workers start with the first batch large
/// enough to share and stop when this is destroyed; between two calls of Scan none of them
/// touches the document, so the caller may hand control to others meanwhile.
class ParallelScan {
 public:
  /// `own` is the calling thread's scanner; it, the needle and the table must outlive this.
  ParallelScan(const PieceTable& table, const FindNeedle& needle, const SearchOrder& order,
               LineScanner& own);
  ~ParallelScan();
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;

  /// How many threads a large batch is shared by, the calling one included.
  static std::int64_t Threads();

  /// The first match within visits [a, b); rethrows what a worker threw.
  std::optional<TextRange> Scan(std::int64_t a, std::int64_t b);

 private:
  // Starts workers until there are `count` (or the system refuses more); returns how many
  // there are.
  std::size_t StartWorkers(std::size_t count);
  // The number of the batch last handed over.
  std::uint32_t CurrentBatch();
  // A worker: takes part in every batch after batch `seen`.
  void Work(std::uint32_t seen);
  // Takes chunks of the batch until none is left or a match was found before them.
  void TakeChunks(LineScanner& scanner);

  const PieceTable& table_;
  const FindNeedle& needle_;
  const SearchOrder order_;
  LineScanner& own_;

  // The batch: set before batch_ moves on, unchanged until every worker is done with it.
  std::int64_t end_ = 0;
  std::int64_t threads_ = 1;
  std::atomic<std::int64_t> next_{0};         // the first visit not yet taken
  std::atomic<std::int64_t> first_found_{0};  // where the chunk of the first match begins
  std::mutex found_mutex_;                    // guards found_ and error_
  std::optional<TextRange> found_;
  std::exception_ptr error_;

  // The hand-over between batches goes through a mutex and condition variables rather than
  // atomic waits: those never wake with some C++ runtimes on Windows, and a batch is large
  // enough that a lock per hand-over costs nothing measurable.
  std::mutex batch_mutex_;
  std::condition_variable batch_moved_;   // workers wait here for the next batch
  std::condition_variable batch_done_;    // the caller waits here for the workers
  std::uint32_t batch_ = 0;    // counted up for each batch and once more to stop
  std::uint32_t pending_ = 0;  // workers still busy with the batch
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tirview::detail
