#include "tirview/core/record/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tirview {
namespace {

// A UTF-8 continuation byte (10xxxxxx) never starts a character.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }

struct CodePoint {
  char32_t value;
  std::size_t bytes;
};

// The character whose UTF-8 starts at `text[pos]`. A byte that does not start a well-formed
// sequence (stray continuation, cut short, overlong, a surrogate, past U+10FFFF) stands for
// U+FFFD on its own, so the length and the conversion always agree.
CodePoint DecodeAt(std::string_view text, std::size_t pos) {
  constexpr CodePoint kBad{0xFFFD, 1};
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  std::size_t bytes = 0;
  char32_t value = 0;
  char32_t least = 0;
  if ((lead & 0xE0u) == 0xC0u) {
    bytes = 2, value = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0u) == 0xE0u) {
    bytes = 3, value = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8u) == 0xF0u) {
    bytes = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return kBad;
  }
  if (bytes > text.size() - pos) return kBad;
  for (std::size_t k = 1; k < bytes; ++k) {
    const auto next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0u) != 0x80u) return kBad;
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kBad;
  return {value, bytes};
}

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

std::size_t Utf16Length(std::string_view utf8) {
  if (IsAscii(utf8)) return utf8.size();
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const CodePoint c = DecodeAt(utf8, pos);
    units += c.value >= 0x10000 ? 2 : 1;
    pos += c.bytes;
  }
  return units;
}

// Record lines are nearly always ASCII: those widen in a tight loop on the stack and are
// appended whole, which spares the zero fill a resize would do first.
void AppendUtf16(std::string_view utf8, std::u16string& out) {
  if (IsAscii(utf8)) {
    constexpr std::size_t kBatch = 256;
    char16_t wide[kBatch];
    while (!utf8.empty()) {
      const std::size_t n = std::min(utf8.size(), kBatch);
      for (std::size_t i = 0; i < n; ++i) {
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(utf8[i]));
      }
      out.append(wide, n);
      utf8.remove_prefix(n);
    }
    return;
  }
  for (std::size_t pos = 0; pos < utf8.size();) {
    const CodePoint c = DecodeAt(utf8, pos);
    if (c.value >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c.value - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c.value - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c.value));
    }
    pos += c.bytes;
  }
}

void AppendUtf8(std::u16string_view utf16, std::string& out) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tirview
