#include "tirview/platform/saved_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tirview/core/record/text.h"
#include "tirview/platform/cp1251.h"

namespace tirview::platform {
namespace {

// Far more runs than any settings make: past this the table starts afresh, so that no text
// can make it grow without end.
constexpr std::size_t kMaxRuns = 4096;
// Runs of record lines are names, markers and literals of the regional settings; longer runs
// are typed text, seldom met twice, and are encoded where they stand.
constexpr std::size_t kMaxRunBytes = 64;

bool IsAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Appends ASCII `text` with each '\n' as the line break.
void AppendWithBreaks(std::string_view text, ByteBuffer& out) {
  while (!text.empty()) {
    const auto* found = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
    if (!found) return out.Append(text);
    const auto length = static_cast<std::size_t>(found - text.data());
    out.Append(text.substr(0, length));
    out.Append(kLineBreak);
    text.remove_prefix(length + 1);
  }
}

}  // namespace

void SavedTextEncoder::AppendLine(std::string_view line, ByteBuffer& out) {
  if (ascii_lines_)
    out.Append(line);
  else
    AppendEncoded(line, out);
  out.Append(kLineBreak);
}

// ASCII reads the same in code page 1251 and the usual text is all ASCII: it needs no
// converter, only its line breaks widened.
void SavedTextEncoder::AppendText(std::string_view text, ByteBuffer& out) {
  if (IsAscii(text)) return AppendWithBreaks(text, out);
  AppendEncoded(text, out);
}

// Code page 1251 encodes character by character, and no byte of a UTF-8 character beyond
// ASCII is an ASCII byte, so encoding run by run gives the bytes encoding the whole text
// would; '\n' is ASCII, so line breaks lie in the ASCII runs.
void SavedTextEncoder::AppendEncoded(std::string_view text, ByteBuffer& out) {
  for (auto pos = text.begin(); pos != text.end();) {
    const bool ascii = IsAsciiByte(*pos);
    const auto end =
        std::find_if(pos, text.end(), [ascii](char c) { return IsAsciiByte(c) != ascii; });
    const std::string_view run(pos, end);
    if (ascii)
      AppendWithBreaks(run, out);
    else
      AppendRun(run, out);
    pos = end;
  }
}

// The same few runs come back on every record line, so each short run is encoded once.
void SavedTextEncoder::AppendRun(std::string_view run, ByteBuffer& out) {
  if (run.size() > kMaxRunBytes) {
    scratch_.clear();
    AppendUtf8AsCp1251(run, scratch_);
    return out.Append(scratch_);
  }
  auto found = runs_.find(run);
  if (found == runs_.end()) {
    if (runs_.size() >= kMaxRuns) runs_.clear();
    std::string bytes;
    AppendUtf8AsCp1251(run, bytes);
    found = runs_.emplace(std::string(run), std::move(bytes)).first;
  }
  out.Append(found->second);
}

}  // namespace tirview::platform
