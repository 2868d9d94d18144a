#include "stdin_dump.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interrupt.h"
#include "tirview/core/file/io_error.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"
#include "tirview/platform/console.h"

namespace tirview::cli {
namespace {

// A pipe delivers what it holds, in any amounts: records are cut out of a buffer that keeps
// the part of a record a read ended in.
constexpr std::size_t kReadBytes = kRecordSize * 4096;

}  // namespace

void DumpStandardInput(DumpWindow& window) {
  // Standard input is open from the start: the load begins at once.
  window.ClearLines();
  const auto formatter = std::make_shared<const RecordLineFormatter>(window.Settings());
  std::vector<char> buffer(kReadBytes + kRecordSize);
  std::size_t held = 0;  // bytes of an incomplete record kept from the last read
  RawRecord raw;
  while (!interrupted.load(std::memory_order_relaxed)) {
    const std::ptrdiff_t got = platform::ReadSomeFromStandardInput(buffer.data() + held, kReadBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno(errno);
    if (got == 0) return;  // the end: a short tail is never a record
    held += static_cast<std::size_t>(got);
    std::size_t at = 0;
    for (; held - at >= kRecordSize; at += kRecordSize) {
      std::memcpy(raw.bytes.data(), buffer.data() + at, kRecordSize);
      window.AppendRecord(raw, formatter);
    }
    std::memmove(buffer.data(), buffer.data() + at, held - at);
    held -= at;
  }
}

}  // namespace tirview::cli
