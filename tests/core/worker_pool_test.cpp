#include "system/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace tirview::detail {
namespace {

TEST(WorkerPool, EveryJobRunsOnceWithItsResultOrItsException) {
  WorkerPool pool(3);
  std::vector<std::future<int>> results;
  for (int k = 0; k < 200; ++k) {
    results.push_back(pool.Run<int>([k]() -> int {
      if (k % 7 == 0) throw std::bad_alloc();
      return k * k;
    }));
  }
  for (int k = 0; k < 200; ++k) {
    if (k % 7 == 0) {
      EXPECT_THROW(results[k].get(), std::bad_alloc) << k;
    } else {
      EXPECT_EQ(results[k].get(), k * k);
    }
  }
}

// Jobs that wait for each other finish only when each has a thread of its own; no more
// threads than the pool's number ever run them.
TEST(WorkerPool, RunsAsManyJobsAtOnceAsItHasThreadsAndNoMore) {
  WorkerPool pool(3);
  std::atomic<int> arrived{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<std::future<void>> jobs;
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 3; ++k) {
      jobs.push_back(pool.Run<void>([&, round] {
        {
          const std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        }
        arrived.fetch_add(1);
        while (arrived.load() < 3 * (round + 1)) std::this_thread::yield();
      }));
    }
    for (auto& job : jobs) job.wait();
  }
  EXPECT_EQ(arrived.load(), 12);
  EXPECT_LE(threads.size(), 3u);
}

TEST(WorkerPool, GoingAwayRunsTheJobsStillWaiting) {
  std::atomic<int> ran{0};
  std::vector<std::future<void>> jobs;
  {
    WorkerPool pool(1);
    for (int k = 0; k < 50; ++k) jobs.push_back(pool.Run<void>([&ran] { ran.fetch_add(1); }));
  }
  EXPECT_EQ(ran.load(), 50);
  for (auto& job : jobs) EXPECT_NO_THROW(job.get());
}

}  // namespace
}  // namespace tirview::detail
