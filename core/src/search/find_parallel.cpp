#include "search/find_parallel.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "tirview/core/system/work_threads.h"

namespace tirview::detail {
namespace {

// Chunks shrink as a batch runs out, so the threads finish it at nearly the same time;
// the smallest still costs far more to search than to take.
constexpr std::int64_t kMinChunkVisits = 256;

// The threads that search besides the calling one. Asked once: the answer costs a look at
// the system.
std::size_t MaxWorkers() {
  static const unsigned threads = WorkThreads(LongWork::kFind);
  return threads - 1;
}

}  // namespace

ParallelScan::ParallelScan(const PieceTable& table, const FindNeedle& needle,
                           const SearchOrder& order, LineScanner& own)
    : table_(table), needle_(needle), order_(order), own_(own) {}

ParallelScan::~ParallelScan() {
  {
    const std::lock_guard lock(batch_mutex_);
    stopping_ = true;
    ++batch_;
  }
  batch_moved_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t ParallelScan::StartWorkers(std::size_t count) {
  while (workers_.size() < count) {
    try {
      workers_.emplace_back([this, seen = CurrentBatch()] { Work(seen); });
    } catch (const std::system_error&) {
      break;  // the threads there are will do
    }
  }
  return workers_.size();
}

std::uint32_t ParallelScan::CurrentBatch() {
  const std::lock_guard lock(batch_mutex_);
  return batch_;
}

std::int64_t ParallelScan::Threads() { return static_cast<std::int64_t>(MaxWorkers()) + 1; }

std::optional<TextRange> ParallelScan::Scan(std::int64_t a, std::int64_t b) {
  const auto shares = static_cast<std::size_t>((b - a) / (4 * kMinChunkVisits));
  if (shares < 2 || MaxWorkers() == 0) return own_.ScanVisits(order_, a, b);
  const std::size_t workers = StartWorkers(std::min(MaxWorkers(), shares - 1));
  if (workers == 0) return own_.ScanVisits(order_, a, b);
  end_ = b;
  threads_ = static_cast<std::int64_t>(workers) + 1;
  next_.store(a, std::memory_order_relaxed);
  first_found_.store(b, std::memory_order_relaxed);
  found_.reset();
  {
    const std::lock_guard lock(batch_mutex_);
    pending_ = static_cast<std::uint32_t>(workers);
    ++batch_;
  }
  batch_moved_.notify_all();
  TakeChunks(own_);
  {
    std::unique_lock lock(batch_mutex_);
    batch_done_.wait(lock, [this] { return pending_ == 0; });
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  return std::exchange(found_, std::nullopt);
}

// Chunks are taken in search order, so once a chunk before the next one holds a match,
// nothing further on can be the first.
void ParallelScan::TakeChunks(LineScanner& scanner) {
  for (;;) {
    std::int64_t a = next_.load(std::memory_order_relaxed);
    std::int64_t b = 0;
    do {
      if (a >= end_ || a > first_found_.load(std::memory_order_relaxed)) return;
      b = std::min(end_, a + std::max(kMinChunkVisits, (end_ - a) / (2 * threads_)));
    } while (!next_.compare_exchange_weak(a, b, std::memory_order_relaxed));
    try {
      std::optional<TextRange> found = scanner.ScanVisits(order_, a, b);
      if (!found) continue;
      const std::lock_guard lock(found_mutex_);
      if (a < first_found_.load(std::memory_order_relaxed)) {
        first_found_.store(a, std::memory_order_relaxed);
        found_ = found;
      }
    } catch (...) {
      const std::lock_guard lock(found_mutex_);
      if (!error_) error_ = std::current_exception();
      return;
    }
  }
}

void ParallelScan::Work(std::uint32_t seen) {
  LineScanner scanner(table_, needle_, true);
  for (;;) {
    {
      std::unique_lock lock(batch_mutex_);
      batch_moved_.wait(lock, [this, seen] { return batch_ != seen; });
      seen = batch_;
      if (stopping_) return;
    }
    TakeChunks(scanner);
    bool last = false;
    {
      const std::lock_guard lock(batch_mutex_);
      last = --pending_ == 0;
    }
    if (last) batch_done_.notify_one();
  }
}

}  // namespace tirview::detail
