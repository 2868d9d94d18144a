#include "line_encoder.h"

#include <algorithm>
#include <string>
#include <utility>

#include "tirview/core/datetime_format.h"
#include "tirview/platform/cp1251.h"

namespace tirview::cli {
namespace {

// Far more runs than any settings make: past this the table starts afresh, so that no
// settings can make it grow without end.
constexpr std::size_t kMaxRuns = 4096;

bool IsAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// A line holds the record's digit characters (0x30 to 0x3F), spaces, separators, the duration
// and two date-time texts, so it is ASCII whenever the date-time text always is; then no line
// needs looking at.
bool LinesAreAscii(const FormatSettings& settings) {
  return DateTimeTextFormatter(settings).AsciiOnly();
}

}  // namespace

LineEncoder::LineEncoder(const FormatSettings& settings) : ascii_(LinesAreAscii(settings)) {}

void LineEncoder::Append(std::string_view line, ByteBuffer& out) {
  if (ascii_)
    out.Append(line);
  else
    AppendEncoded(line, out);
  out.Append(kLineBreak);
}

// The non-ASCII text of a line is names, markers and literals of the regional settings, the
// same few runs on every line, so each run is encoded once. Code page 1251 encodes character
// by character, and no byte of a UTF-8 character beyond ASCII is an ASCII byte, so encoding
// run by run gives the bytes encoding the whole line would.
void LineEncoder::AppendEncoded(std::string_view line, ByteBuffer& out) {
  for (auto pos = line.begin(); pos != line.end();) {
    const bool ascii = IsAsciiByte(*pos);
    const auto end =
        std::find_if(pos, line.end(), [ascii](char c) { return IsAsciiByte(c) != ascii; });
    const std::string_view run(pos, end);
    if (ascii)
      out.Append(run);
    else
      AppendRun(run, out);
    pos = end;
  }
}

void LineEncoder::AppendRun(std::string_view run, ByteBuffer& out) {
  auto found = runs_.find(run);
  if (found == runs_.end()) {
    if (runs_.size() >= kMaxRuns) runs_.clear();
    std::string bytes;
    platform::AppendUtf8AsCp1251(run, bytes);
    found = runs_.emplace(std::string(run), std::move(bytes)).first;
  }
  out.Append(found->second);
}

}  // namespace tirview::cli
