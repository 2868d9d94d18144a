#pragma once
// The lines a buffer file's bytes should give, made by the core's own decoder and formatter:
// the oracle of the tests and the benchmark's input text.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview::testing {

/// Calls `sink(std::string_view)` with the line of every whole record of `bytes` under
/// `settings`, in order and without line breaks; a short tail gives none.
template <typename Sink>
void ForEachExpectedLine(std::string_view bytes, const FormatSettings& settings, Sink&& sink) {
  const RecordLineFormatter formatter(settings);
  RawRecord raw;
  DecodedRecord decoded;
  std::string line;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    std::memcpy(raw.bytes.data(), bytes.data() + at, kRecordSize);
    DecodeRecord(raw, decoded);
    line.clear();
    formatter.AppendLine(decoded, line);
    sink(std::string_view(line));
  }
}

/// The lines of `bytes` under `settings`.
inline std::vector<std::string> ExpectedLines(std::string_view bytes,
                                              const FormatSettings& settings) {
  std::vector<std::string> lines;
  ForEachExpectedLine(bytes, settings, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace tirview::testing
