#include "tirview/core/system_resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

namespace tirview {
namespace {

[[maybe_unused]] constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The CPUs the cgroup's quota ("max" or "<quota> <period>" in cpu.max) allows, rounded
// up, or 0 when there is no quota.
unsigned QuotaCpus() {
#if defined(__linux__)
  std::FILE* file = std::fopen("/sys/fs/cgroup/cpu.max", "r");
  if (file == nullptr) return 0;
  long long quota = 0;
  long long period = 0;
  const int read = std::fscanf(file, "%lld %lld", &quota, &period);
  std::fclose(file);
  if (read != 2 || quota <= 0 || period <= 0) return 0;  // "max" reads as no number
  return static_cast<unsigned>((quota + period - 1) / period);
#else
  return 0;
#endif
}

unsigned AffinityCpus() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned UsableCpuCount() {
  unsigned cpus = AffinityCpus();
  const unsigned quota = QuotaCpus();
  if (quota != 0) cpus = cpus == 0 ? quota : std::min(cpus, quota);
  return std::max(cpus, 1u);
}

void* AllocateLargeMemory(std::size_t bytes) {
#if defined(__linux__)
  // A large page must start on its own size: the mapping is made that much longer and
  // trimmed to an aligned start.
  const std::size_t mapped = bytes + kLargePage;
  void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t aligned = (at + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > at) munmap(data, aligned - at);
  if (at + mapped > aligned + bytes) {
    munmap(reinterpret_cast<void*>(aligned + bytes), at + mapped - (aligned + bytes));
  }
  // Only advice: where large pages are off, the memory works the same in small ones.
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
#else
  return std::calloc(bytes, 1);
#endif
}

void FreeLargeMemory(void* data, std::size_t bytes) {
  if (data == nullptr) return;
#if defined(__linux__)
  munmap(data, bytes);
#else
  (void)bytes;
  std::free(data);
#endif
}

}  // namespace tirview
