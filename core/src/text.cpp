#include "tirview/core/text.h"

#include <cstdint>
#include <cstring>

namespace tirview {
namespace {

// A UTF-8 continuation byte (10xxxxxx) never starts a character.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }

}  // namespace

// Eight bytes at a time: every line of a load passes here, and lines are mostly plain ASCII.
bool IsAscii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::uint64_t high = 0;
  std::size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    high |= word;
  }
  for (; pos < text.size(); ++pos) high |= static_cast<unsigned char>(text[pos]);
  return (high & kHighBits) == 0;
}

std::size_t TextLength(std::string_view utf8) {
  if (IsAscii(utf8)) return utf8.size();
  std::size_t count = 0;
  for (const char byte : utf8) count += StartsCharacter(byte) ? 1 : 0;
  return count;
}

std::string PadRight(std::string_view pad, std::string value, int width) {
  const std::size_t pad_length = TextLength(pad);
  // An empty pad could never reach the width; a negative width is already reached.
  if (pad_length == 0 || width <= 0) return value;
  const auto target = static_cast<std::size_t>(width);
  for (std::size_t length = TextLength(value); length < target; length += pad_length) {
    value.append(pad);
  }
  return value;
}

void PadSpacesSince(std::string& out, std::size_t start, std::size_t width) {
  if (start > out.size()) return;
  const std::size_t length = TextLength(std::string_view(out).substr(start));
  if (length < width) out.append(width - length, ' ');
}

}  // namespace tirview
