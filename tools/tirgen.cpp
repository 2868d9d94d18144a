// tirgen: writes synthetic buffer files for trying the viewer and for benchmarks.
// The same seed gives the same bytes on every platform: std::mt19937_64 is defined exactly by
// the standard, and every number is mapped from it with plain integer arithmetic (the standard
// distributions differ between library implementations).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tirview/core/record/record.h"

namespace {

constexpr const char* kUsage = "usage: tirgen [--seed S] N OUTPUT\n";
constexpr std::uint32_t kFirstStart = 1767225600;  // 2026-01-01 00:00:00 UTC
constexpr std::uint32_t kSpan = 181 * 86400;       // the calls spread over January to June
constexpr std::size_t kChunkRecords = 65536;       // about 2.9 MB written at a time

struct Options {
  std::uint64_t seed = 1;
  std::uint64_t count = 0;
  std::string output;
};

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Returns 0 when the options are complete, else the exit code (0 after --help is -1).
int ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string_view> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return -1;
    if (arg == "--seed") {
      if (i + 1 >= argc || !ParseNumber(argv[++i], options.seed)) return 2;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return 2;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2 || !ParseNumber(positional[0], options.count)) return 2;
  options.output = positional[1];
  return 0;
}

class RecordMaker {
 public:
  RecordMaker(std::uint64_t seed, std::uint64_t count)
      : random_(seed), gap_(count > 0 && kSpan / count > 0 ? kSpan / count : 1) {
    start_ = kFirstStart + static_cast<std::uint32_t>(Below(gap_));
  }

  // Fills the next record.
  void Next(tirview::RawRecord& raw) {
    std::uint8_t* record = raw.bytes.data();
    WriteJunk(record);
    WriteCode(raw);
    WriteNumber(raw);
    const std::uint32_t duration = Below(20) == 0 ? 0 : 1 + static_cast<std::uint32_t>(Below(3600));
    tirview::WriteTimeStamp(raw, tirview::kStartStampOffset, static_cast<std::int32_t>(start_));
    tirview::WriteTimeStamp(raw, tirview::kEndStampOffset,
                            static_cast<std::int32_t>(start_ + duration));
    // Calls follow one another at the average gap, give or take nearly all of it.
    start_ += 1 + static_cast<std::uint32_t>(Below(2 * gap_ - 1));
  }

 private:
  std::uint64_t Below(std::uint64_t n) { return random_() % n; }

  // Nineteen decimal digits come out of each 64-bit number.
  char DigitChar() {
    if (digits_left_ == 0) {
      digit_pool_ = random_();
      digits_left_ = 19;
    }
    const auto digit = static_cast<char>('0' + digit_pool_ % 10);
    digit_pool_ /= 10;
    --digits_left_;
    return digit;
  }

  // The bytes nobody reads, eight from each 64-bit number, least significant first.
  void WriteJunk(std::uint8_t* record) {
    for (std::size_t i = 0; i < tirview::kRecordSize; i += 8) {
      std::uint64_t word = random_();
      for (std::size_t j = i; j < i + 8 && j < tirview::kRecordSize; ++j, word >>= 8)
        record[j] = static_cast<std::uint8_t>(word);
    }
  }

  // A 7-digit code starting with 8 for one call in five, else a 5-digit area code.
  void WriteCode(tirview::RawRecord& raw) {
    std::string digits(1, FirstCodeDigit());
    const std::size_t used = digits[0] == '8' ? 7 : 5;
    while (digits.size() < used) digits += DigitChar();
    tirview::WriteDigits(raw, tirview::kCodeOffset, tirview::kCodePositions, digits);
  }

  // '8' for one call in five, else '1' to '9' but never '8'.
  char FirstCodeDigit() {
    if (Below(5) == 0) return '8';
    const auto first = static_cast<char>('1' + Below(8));
    return first == '8' ? '9' : first;
  }

  // 5 to 16 digits, the first never 0, the remaining of the 18 positions empty.
  void WriteNumber(tirview::RawRecord& raw) {
    const std::size_t used = 5 + static_cast<std::size_t>(Below(12));
    std::string digits(1, static_cast<char>('1' + Below(9)));
    while (digits.size() < used) digits += DigitChar();
    tirview::WriteDigits(raw, tirview::kNumberOffset, tirview::kNumberPositions, digits);
  }

  std::mt19937_64 random_;
  std::uint64_t gap_;
  std::uint32_t start_ = 0;
  std::uint64_t digit_pool_ = 0;
  int digits_left_ = 0;
};

bool WriteFile(const Options& options) {
  std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  RecordMaker maker(options.seed, options.count);
  // Records are plain arrays of 44 bytes, so a run of them is the file's bytes as they stand.
  static_assert(sizeof(tirview::RawRecord) == tirview::kRecordSize);
  std::vector<tirview::RawRecord> chunk(kChunkRecords);
  for (std::uint64_t done = 0; done < options.count;) {
    const std::uint64_t n = std::min<std::uint64_t>(kChunkRecords, options.count - done);
    for (std::uint64_t i = 0; i < n; ++i) maker.Next(chunk[i]);
    out.write(reinterpret_cast<const char*>(chunk.data()),
              static_cast<std::streamsize>(n * tirview::kRecordSize));
    if (!out) return false;
    done += n;
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseOptions(argc, argv, options);
  if (parsed == -1) {
    std::fputs(kUsage, stdout);
    std::fputs(
        "Writes N synthetic 44-byte records to OUTPUT; the same seed (default 1) gives "
        "the same bytes.\n",
        stdout);
    return 0;
  }
  if (parsed != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!WriteFile(options)) {
    std::fprintf(stderr, "tirgen: %s: cannot write the file\n", options.output.c_str());
    return 1;
  }
  return 0;
}
