#pragma once
// A record line as tirdump writes it: code page 1251, then CR LF.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "byte_buffer.h"
#include "tirview/core/format_settings.h"

namespace tirview::cli {

/// The line break Save As writes.
inline constexpr std::string_view kLineBreak = "\r\n";

/// Appends lines in code page 1251, each followed by the line break; one per thread.
class LineEncoder {
 public:
  /// An encoder for the lines made under `settings`.
  explicit LineEncoder(const FormatSettings& settings);

  /// Whether the lines are ASCII, so they need no encoding.
  bool Ascii() const { return ascii_; }
  /// Appends `line` (UTF-8) and the line break to `out`.
  void Append(std::string_view line, ByteBuffer& out);

 private:
  // Looks a run up by its view, with no string made for it.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };

  void AppendEncoded(std::string_view line, ByteBuffer& out);
  void AppendRun(std::string_view run, ByteBuffer& out);

  bool ascii_;
  // The encoding of each run of non-ASCII characters met so far.
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> runs_;
};

}  // namespace tirview::cli
