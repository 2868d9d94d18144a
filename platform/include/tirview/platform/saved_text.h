#pragma once
// The bytes of a saved text file: code page 1251, every line break CR LF. The viewer's Save As
// and tirdump write through this one encoder.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tirview/platform/byte_buffer.h"

namespace tirview::platform {

/// The line break of a saved text file.
inline constexpr std::string_view kLineBreak = "\r\n";

/// Turns UTF-8 text into the bytes of a saved text file, appending them to a ByteBuffer; a
/// character with no code page 1251 form becomes '?'. One per thread.
class SavedTextEncoder {
 public:
  /// An encoder; with `ascii_lines` the lines given to AppendLine are known to be ASCII and
  /// are not looked at.
  explicit SavedTextEncoder(bool ascii_lines = false) : ascii_lines_(ascii_lines) {}

  /// Whether the lines given to AppendLine are known to be ASCII, so they need no encoding.
  bool AsciiLines() const { return ascii_lines_; }
  /// Appends UTF-8 `line`, which holds no line break, and then a line break to `out`.
  void AppendLine(std::string_view line, ByteBuffer& out);
  /// Appends UTF-8 `text`, each '\n' in it a line break, to `out`; `text` must not end inside
  /// a character.
  void AppendText(std::string_view text, ByteBuffer& out);

 private:
  // Looks a run up by its view, with no string made for it.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };

  void AppendEncoded(std::string_view text, ByteBuffer& out);
  void AppendRun(std::string_view run, ByteBuffer& out);

  bool ascii_lines_;
  // The encoding of each short run of non-ASCII characters met so far.
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> runs_;
  std::string scratch_;
};

}  // namespace tirview::platform
