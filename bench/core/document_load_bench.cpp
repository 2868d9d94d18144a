// Loads synthetic records into a document the way the loader does (the lengths of their lines)
// and prints the time, the process's peak memory, the cost of a jump to the end and of
// deleting everything and undoing it.
//
//   document_load_bench [RECORDS]    (10,000,000 when not given)
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_records.h"
#include "tirview/core/document/document.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tirview;
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
  const std::vector<RawRecord> records = bench::MakeRecords(1 << 14);
  const auto formatter = std::make_shared<const RecordLineFormatter>(bench::RussianLike());
  TextDocument document;
  const long before_kb = PeakKilobytes();

  const Clock::time_point start = Clock::now();
  for (std::uint64_t i = 0; i < count; ++i)
    document.AppendRecord(records[i % records.size()], formatter);
  const double load_ms = MillisecondsSince(start);
  const long peak_kb = PeakKilobytes();

  const Clock::time_point jump = Clock::now();
  const TextPosition end = document.End();
  std::int64_t units = 0;
  document.ForEachLine(end.line - 60, end.line + 1, [&](std::int64_t, std::u16string_view text) {
    units += static_cast<std::int64_t>(text.size());
  });
  const double jump_ms = MillisecondsSince(jump);

  // Deleting everything keeps the records in the undo step: no memory beyond the pieces.
  const Clock::time_point erase = Clock::now();
  document.Replace({{0, 0}, document.End()}, u"");
  const double erase_ms = MillisecondsSince(erase);
  const Clock::time_point undo = Clock::now();
  document.Undo();
  const double undo_ms = MillisecondsSince(undo);
  const long after_kb = PeakKilobytes();

  std::printf("records:                  %llu\n", static_cast<unsigned long long>(count));
  std::printf("load (append records):    %.0f ms\n", load_ms);
  std::printf("peak memory:              %.1f MiB (document: %.1f bytes a record)\n",
              static_cast<double>(peak_kb) / 1024.0,
              count == 0
                  ? 0.0
                  : static_cast<double>(peak_kb - before_kb) * 1024.0 / static_cast<double>(count));
  std::printf("end + last 61 lines:      %.3f ms (%lld units)\n", jump_ms,
              static_cast<long long>(units));
  std::printf("delete all, then undo:    %.3f ms, %.3f ms (peak grew %ld KiB)\n", erase_ms, undo_ms,
              after_kb - peak_kb);
  return 0;
}
