#include "tirview/core/system/system_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "tirview/core/system/work_threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace tirview {
namespace {

constexpr LongWork kEveryWork[] = {LongWork::kPacking, LongWork::kFind, LongWork::kFilter,
                                    LongWork::kSaving, LongWork::kDumping};

TEST(SystemResourcesTest, UsableCpusAreAtLeastOneAndNoMoreThanTheMachineHas) {
  const unsigned cpus = UsableCpuCount();
  EXPECT_GE(cpus, 1u);
  if (std::thread::hardware_concurrency() != 0) {
    EXPECT_LE(cpus, std::thread::hardware_concurrency());
  }
  // Long work keeps no more threads busy than there are CPUs to run them.
  for (const LongWork kind : kEveryWork) {
    EXPECT_GE(WorkThreads(kind), 1u);
    EXPECT_LE(WorkThreads(kind), cpus);
  }
}

#if defined(__linux__)
// Whatever the machine has, a process pinned to one CPU may use one.
TEST(SystemResourcesTest, AThreadPinnedToOneCpuUsesOne) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned cpus = UsableCpuCount();
  std::vector<unsigned> threads;
  for (const LongWork kind : kEveryWork) threads.push_back(WorkThreads(kind));
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(cpus, 1u);
  // Every kind of long work then runs on one thread.
  EXPECT_EQ(threads, std::vector<unsigned>(std::size(kEveryWork), 1u));
}
#endif

TEST(SystemResourcesTest, LargeMemoryIsZeroedWritableAndGivenBack) {
  constexpr std::size_t kBytes = std::size_t{4} << 20;
  auto* data = static_cast<std::uint8_t*>(AllocateLargeMemory(kBytes));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[kBytes - 1], 0);
  std::memset(data, 0x5A, kBytes);
  EXPECT_EQ(data[kBytes / 2], 0x5A);
  FreeLargeMemory(data, kBytes);
}

// Pages readied at once keep what was written to them and what was not, at either end of
// the range and past it, and take writes as before.
TEST(SystemResourcesTest, ReadiedLargeMemoryKeepsItsContents) {
  constexpr std::size_t kBytes = std::size_t{4} << 20;
  auto* data = static_cast<std::uint8_t*>(AllocateLargeMemory(kBytes));
  ASSERT_NE(data, nullptr);
  data[100] = 7;
  data[70'000] = 9;
  PrepareLargeMemory(data + 101, 200'000);  // starts and ends within pages
  PrepareLargeMemory(data + kBytes - 1, 1);
  PrepareLargeMemory(data, 0);
  EXPECT_EQ(data[100], 7);
  EXPECT_EQ(data[70'000], 9);
  EXPECT_EQ(data[101], 0);
  EXPECT_EQ(data[200'101], 0);
  EXPECT_EQ(data[kBytes - 1], 0);
  std::memset(data + 101, 0x5A, 200'000);
  EXPECT_EQ(data[100], 7);
  EXPECT_EQ(data[200'100], 0x5A);
  EXPECT_EQ(data[200'101], 0);
  FreeLargeMemory(data, kBytes);
}

}  // namespace
}  // namespace tirview
