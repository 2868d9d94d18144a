#pragma once
// Records and buffer files made by the core tests.

#ifdef _WIN32
#include <io.h>
#endif
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview::testing {

namespace fs = std::filesystem;

// Record i: code 1234<i%10>, number = the decimal digits of i, times that differ per record.
inline RawRecord MakeRecord(std::uint32_t i) {
  RawRecord raw;
  raw.bytes.fill(0xFF);
  WriteDigits(raw, kCodeOffset, kCodePositions, "1234" + std::to_string(i % 10));
  std::string number;  // eight digits of i, the lowest first
  for (std::uint32_t rest = i; number.size() < 8; rest /= 10)
    number += static_cast<char>('0' + rest % 10);
  WriteDigits(raw, kNumberOffset, kNumberPositions, number);
  const auto start = static_cast<std::int32_t>(1709636829 + i * 37);
  WriteTimeStamp(raw, kStartStampOffset, start);
  WriteTimeStamp(raw, kEndStampOffset, start + static_cast<std::int32_t>(i % 500));
  return raw;
}

// Records first to first + n - 1, as MakeRecord makes each.
inline std::vector<RawRecord> MakeRecords(std::uint32_t n, std::uint32_t first = 0) {
  std::vector<RawRecord> records;
  for (std::uint32_t i = 0; i < n; ++i) records.push_back(MakeRecord(first + i));
  return records;
}

// The lines the formatter makes of `records` under the default settings.
inline std::vector<std::string> LinesOf(const std::vector<RawRecord>& records) {
  static_assert(sizeof(RawRecord) == kRecordSize);
  return ExpectedLines(
      std::string_view(reinterpret_cast<const char*>(records.data()), records.size() * kRecordSize),
      FormatSettings{});
}

// Adds `bytes` to the end of the file at `path`, as a program writing it would.
inline void AppendBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

// The bytes a buffer file of `records` holds.
inline std::string BytesOf(const std::vector<RawRecord>& records) {
  std::string bytes;
  for (const RawRecord& raw : records) bytes.append(raw.bytes.begin(), raw.bytes.end());
  return bytes;
}

// Adds `records` to the end of the buffer file at `path`.
inline void AppendRecords(const fs::path& path, const std::vector<RawRecord>& records) {
  AppendBytes(path, BytesOf(records));
}

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    do {
      path_ =
          fs::temp_directory_path() / ("tirview-loader-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter++) + "-" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  // A file named `name` holding `bytes`.
  fs::path File(const std::string& name, const std::string& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  fs::path path_;
};

// Descriptors this process holds; unchanged around a load means the file was closed.
#ifdef _WIN32
// The C library's descriptors: each file the core opens holds one. The system's own handle
// count would also see what Windows opens for itself meanwhile.
inline std::size_t OpenDescriptorCount() {
  std::size_t count = 0;
  for (int fd = 0; fd < 2048; ++fd)
    if (_get_osfhandle(fd) != -1) ++count;
  return count;
}
#else
inline std::size_t OpenDescriptorCount() {
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}
#endif

}  // namespace tirview::testing
