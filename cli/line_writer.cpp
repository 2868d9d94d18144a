#include "line_writer.h"

#include <cstring>

#include "tirview/core/record/record_csv.h"

namespace tirview::cli {

void LineWriter::Append(const DecodedRecord& record, const RecordLineFormatter& lines,
                        platform::ByteBuffer& out) {
  if (style_ == LineStyle::kCsv) {
    // Rows are ASCII whatever the settings.
    line_.clear();
    AppendCsvRow(record, line_);
    return out.Append(line_);
  }
  if (!encoder_.AsciiLines()) {
    line_.clear();
    lines.AppendLine(record, line_);
    return encoder_.AppendLine(line_, out);
  }
  // An ASCII line is its own output: written straight into place, with no copy.
  using platform::kLineBreak;
  char* end = lines.WriteLine(record, out.Room(lines.LineBound(record) + kLineBreak.size()));
  std::memcpy(end, kLineBreak.data(), kLineBreak.size());
  out.SetEnd(end + kLineBreak.size());
}

}  // namespace tirview::cli
