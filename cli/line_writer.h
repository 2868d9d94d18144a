#pragma once
// One record's output line, in tirdump's style, appended to a buffer of bytes.

#include <string>

#include "line_style.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"
#include "tirview/platform/byte_buffer.h"
#include "tirview/platform/saved_text.h"

namespace tirview::cli {

/// Appends the lines of decoded records, each with its line break; one per thread, as it
/// keeps the line it builds.
class LineWriter {
 public:
  /// Lines in `style`; `ascii_lines` when the lines' settings make ASCII lines only.
  LineWriter(LineStyle style, bool ascii_lines) : style_(style), encoder_(ascii_lines) {}

  /// Appends to `out` the line of `record`: its CSV row, or the line `lines` makes of it in
  /// code page 1251.
  void Append(const DecodedRecord& record, const RecordLineFormatter& lines,
              platform::ByteBuffer& out);

 private:
  LineStyle style_;
  platform::SavedTextEncoder encoder_;
  std::string line_;  // reused, so a line allocates nothing once it has grown
};

}  // namespace tirview::cli
