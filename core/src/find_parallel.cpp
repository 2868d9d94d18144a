#include "find_parallel.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tirview::detail {
namespace {

// Visits per chunk: long enough that taking one costs nothing beside searching it, short
// enough that a thread woken late or held up elsewhere delays a batch little.
constexpr std::int64_t kChunkVisits = 2048;

// Asked once: the answer may cost a look at the system, and it does not change.
std::size_t MaxWorkers() {
  static const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? cores - 1 : 0;
}

}  // namespace

ParallelScan::ParallelScan(const PieceTable& table, const FindNeedle& needle,
                           const SearchOrder& order, LineScanner& own)
    : table_(table), needle_(needle), order_(order), own_(own) {}

ParallelScan::~ParallelScan() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t ParallelScan::StartWorkers(std::size_t count) {
  while (workers_.size() < count) {
    try {
      // Only this thread changes batch_, so it may read it unguarded here.
      workers_.emplace_back([this, seen = batch_] { Work(seen); });
    } catch (const std::system_error&) {
      break;  // the threads there are will do
    }
  }
  return workers_.size();
}

std::optional<TextRange> ParallelScan::Scan(std::int64_t a, std::int64_t b) {
  const auto chunks = static_cast<std::size_t>((b - a + kChunkVisits - 1) / kChunkVisits);
  if (chunks < 2 || MaxWorkers() == 0) return own_.ScanVisits(order_, a, b);
  const std::size_t workers = StartWorkers(std::min(MaxWorkers(), chunks - 1));
  if (workers == 0) return own_.ScanVisits(order_, a, b);
  {
    const std::lock_guard lock(mutex_);
    begin_ = a;
    end_ = b;
    chunks_ = chunks;
    found_.assign(chunks, std::nullopt);
    next_chunk_.store(0, std::memory_order_relaxed);
    first_found_.store(chunks, std::memory_order_relaxed);
    pending_ = workers;
    ++batch_;
  }
  work_.notify_all();
  std::exception_ptr error = TakeChunks(own_);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
  if (!error) error = std::exchange(error_, nullptr);
  if (error) std::rethrow_exception(error);
  const std::size_t first = first_found_.load(std::memory_order_relaxed);
  return first < chunks ? found_[first] : std::nullopt;
}

// Chunks are taken in search order, so once a chunk before the one taken holds a match,
// nothing further on can be the first.
std::exception_ptr ParallelScan::TakeChunks(LineScanner& scanner) {
  try {
    for (;;) {
      const std::size_t k = next_chunk_.fetch_add(1, std::memory_order_relaxed);
      if (k >= chunks_ || k > first_found_.load(std::memory_order_relaxed)) return nullptr;
      const std::int64_t a = begin_ + static_cast<std::int64_t>(k) * kChunkVisits;
      found_[k] = scanner.ScanVisits(order_, a, std::min(a + kChunkVisits, end_));
      if (!found_[k]) continue;
      std::size_t first = first_found_.load(std::memory_order_relaxed);
      while (k < first && !first_found_.compare_exchange_weak(first, k)) {
      }
    }
  } catch (...) {
    return std::current_exception();
  }
}

void ParallelScan::Work(std::uint64_t seen) {
  LineScanner scanner(table_, needle_, true);
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || batch_ != seen; });
    if (stopping_) return;
    seen = batch_;
    lock.unlock();
    const std::exception_ptr error = TakeChunks(scanner);
    lock.lock();
    if (error && !error_) error_ = error;
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace tirview::detail
