// Loads records of random bytes into a document, as a load does, and compares every line it
// shows with the line the record's own bytes make: the packed store must give back each one.
//
//   exact_lines_bench [RECORDS]    (10,000,000 when not given)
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
#include "tirview/core/record/text.h"

namespace {

using namespace tirview;

// Records made again from the same seed when compared, so that the expected lines need not
// be held beside the document.
class RandomRecords {
 public:
  explicit RandomRecords(std::uint64_t seed) : rng_(seed) {}
  RawRecord Next() {
    RawRecord raw;
    for (std::size_t i = 0; i < raw.bytes.size(); i += 8) {
      const std::uint64_t word = rng_.Next();
      for (std::size_t k = 0; k < 8 && i + k < raw.bytes.size(); ++k)
        raw.bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    return raw;
  }

 private:
  bench::SplitMix64 rng_;
};

}  // namespace

int main(int argc, char** argv) {
  constexpr std::uint64_t kSeed = 44;
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
  const FormatSettings settings = bench::RussianLike();
  const auto formatter = std::make_shared<const RecordLineFormatter>(settings);
  TextDocument document;
  RandomRecords load(kSeed);
  constexpr std::size_t kChunk = 1 << 14;
  std::vector<RawRecord> chunk;
  for (std::uint64_t done = 0; done < count; done += chunk.size()) {
    chunk.clear();
    while (chunk.size() < kChunk && done + chunk.size() < count) chunk.push_back(load.Next());
    document.AppendRecords(chunk, formatter);
  }

  RandomRecords again(kSeed);
  std::uint64_t exact = 0;
  std::uint64_t first_wrong = count;
  std::u16string expected;
  DecodedRecord decoded;
  document.ForEachLine(0, static_cast<std::int64_t>(count),
                       [&](std::int64_t line, std::u16string_view text) {
                         DecodeRecord(again.Next(), decoded);
                         expected.clear();
                         AppendUtf16(formatter->Line(decoded), expected);
                         if (text == expected) {
                           ++exact;
                         } else if (first_wrong == count) {
                           first_wrong = static_cast<std::uint64_t>(line);
                         }
                       });
  std::printf("exact lines:       %llu of %llu records of random bytes (goal: every one)\n",
              static_cast<unsigned long long>(exact), static_cast<unsigned long long>(count));
  if (first_wrong != count)
    std::printf("first wrong line:  %llu\n", static_cast<unsigned long long>(first_wrong + 1));
  return exact == count ? 0 : 1;
}
