#include "tirview/platform/cp1251.h"

#include <array>
#include <cstdint>
#include <string>

#include "tirview/core/record/text.h"

namespace tirview::platform {
namespace {

// The characters of bytes 0x80 to 0xFF, as ICU's table of the code page has them: 0x98, which
// the code page leaves without a letter, is the control character U+0098. The system's own
// converter is not used: without ICU a Windows build of Qt names no 8-bit encodings, and one
// table gives the same bytes on every build.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// No character of the table lies above U+2122.
constexpr char16_t kLastMapped = 0x2122;

// The byte of each character up to kLastMapped; 0 for one the code page lacks (U+0000, the
// only character whose byte is 0, never gets that far).
using ReverseTable = std::array<std::uint8_t, kLastMapped + 1>;

constexpr ReverseTable MakeReverse() {
  ReverseTable bytes{};
  for (std::size_t i = 0; i < kHighHalf.size(); ++i)
    bytes[kHighHalf[i]] = static_cast<std::uint8_t>(0x80 + i);
  return bytes;
}

constexpr ReverseTable kReverse = MakeReverse();

char ByteOf(char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c > kLastMapped || kReverse[c] == 0) return '?';
  return static_cast<char>(kReverse[c]);
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// A surrogate pair is one character outside the code page, so it becomes one '?'.
template <typename Out>
void AppendUtf16AsCp1251(std::u16string_view text, Out& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) ++i;
    out.push_back(ByteOf(c));
  }
}

template <typename Out>
void AppendUtf8Text(std::string_view text, Out& out) {
  thread_local std::u16string utf16;
  utf16.clear();
  AppendUtf16(text, utf16);
  AppendUtf16AsCp1251(utf16, out);
}

}  // namespace

QByteArray EncodeCp1251(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  AppendUtf16AsCp1251(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())),
                      out);
  return out;
}

void AppendUtf8AsCp1251(std::string_view text, QByteArray& out) {
  if (IsAscii(text)) {
    out.append(text.data(), static_cast<qsizetype>(text.size()));
    return;
  }
  AppendUtf8Text(text, out);
}

void AppendUtf8AsCp1251(std::string_view text, std::string& out) {
  // Copied first and checked in the copy: the text has mostly just been built by small
  // stores, which wide loads would have to wait for, while the copy is a few wide stores.
  const std::size_t start = out.size();
  out.append(text);
  if (IsAscii(std::string_view(out).substr(start))) return;
  out.resize(start);
  AppendUtf8Text(text, out);
}

}  // namespace tirview::platform
