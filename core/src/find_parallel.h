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

#include "find_needle.h"
#include "find_scan.h"
#include "piece_table.h"

namespace tirview::detail {

/// Splits each batch of visits into small chunks that the calling thread and worker
/// threads take in turn; the first match in search order wins. Workers start with the first
/// batch large enough to share and stop when this is destroyed; between two calls of Scan
/// none of them touches the document, so the caller may hand control to others meanwhile.
class ParallelScan {
 public:
  /// `own` is the calling thread's scanner; it, the needle and the table must outlive this.
  ParallelScan(const PieceTable& table, const FindNeedle& needle, const SearchOrder& order,
               LineScanner& own);
  ~ParallelScan();
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;

  /// The first match within visits [a, b); rethrows what a worker threw.
  std::optional<TextRange> Scan(std::int64_t a, std::int64_t b);

 private:
  // Starts workers until there are `count` (or the system refuses more); returns how many
  // there are.
  std::size_t StartWorkers(std::size_t count);
  // A worker: takes part in every batch after batch `seen`.
  void Work(std::uint64_t seen);
  // Takes chunks of the batch until none is left or a match is found before them.
  std::exception_ptr TakeChunks(LineScanner& scanner);

  const PieceTable& table_;
  const FindNeedle& needle_;
  const SearchOrder order_;
  LineScanner& own_;

  // The batch: set under mutex_ before the workers are woken, unchanged until all are done.
  std::int64_t begin_ = 0;
  std::int64_t end_ = 0;
  std::size_t chunks_ = 0;
  // found_[k] is written only by the thread that took chunk k.
  std::vector<std::optional<TextRange>> found_;
  std::atomic<std::size_t> next_chunk_{0};
  std::atomic<std::size_t> first_found_{0};  // the first chunk with a match, else chunks_

  std::mutex mutex_;
  std::condition_variable work_;  // a new batch, or the end
  std::condition_variable done_;  // every worker finished the batch
  std::uint64_t batch_ = 0;
  std::size_t pending_ = 0;
  std::exception_ptr error_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tirview::detail
