#include "tirview/core/system/system_resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tirview {
namespace {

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

// A mapping of its own, in small pages. Large pages would spare faults, but a fresh 2 MiB
// page costs the system a search for (or a compaction into) 2 MiB of free memory and a
// clearing of all of it at the first write, on the packing thread that touches it: measured,
// loads were slower and far less steady with them (100,000,000 records: 1.6 s to 10 s
// against 0.9 s), while small pages come from whatever memory was freed last.
void* AllocateLargeMemory(std::size_t bytes) {
#if defined(__linux__)
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
#else
  return std::calloc(bytes, 1);
#endif
}

// One call in place of a fault for every page the first writes meet: faults cost more than
// the pages' clearing. A system without the call (before Linux 5.14) refuses it, and the
// pages fault in as they are written.
void PrepareLargeMemory(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data) + bytes;
  if (bytes != 0) {
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)bytes;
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
