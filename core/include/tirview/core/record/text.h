#pragma once
// Small text helpers. Texts are UTF-8; lengths count characters, not bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace tirview {

/// Whether every byte of `text` is ASCII (such a text reads the same in UTF-8 and code page 1251).
bool IsAscii(std::string_view text);

/// Number of characters (code points) in a UTF-8 text.
std::size_t TextLength(std::string_view utf8);

/// Appends `pad` to `value` while it is shorter than `width` characters. `pad` must not be empty.
std::string PadRight(std::string_view pad, std::string value, int width);

/// Appends spaces to `out` until the part written since `start` is `width` characters long.
void PadSpacesSince(std::string& out, std::size_t start, std::size_t width);

/// Number of UTF-16 code units `utf8` takes once converted by AppendUtf16.
std::size_t Utf16Length(std::string_view utf8);

/// Appends `utf8` converted to UTF-16 to `out`; each malformed byte becomes U+FFFD.
void AppendUtf16(std::string_view utf8, std::u16string& out);

/// Appends `utf16` converted to UTF-8 to `out`; a lone surrogate becomes U+FFFD.
void AppendUtf8(std::u16string_view utf16, std::string& out);

}  // namespace tirview
