#pragma once
// A few threads kept for the life of the process, running jobs in the order they come.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tirview::detail {

/// Runs jobs on up to `threads` threads of its own, started as jobs first come and kept
/// until the pool goes: a job costs no thread's start and end.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads) : most_(threads) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  /// Waits for the jobs already given, then ends the threads.
  ~WorkerPool();

  /// The future of `job` run on a thread of the pool, holding its result or its exception.
  /// Throws std::system_error when the pool has no thread and none can be started.
  template <class Result>
  std::future<Result> Run(std::function<Result()> job) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> result = task->get_future();
    Push([task] { (*task)(); });
    return result;
  }

 private:
  void Push(std::function<void()> job);
  void Work();

  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool ending_ = false;
};

}  // namespace tirview::detail
