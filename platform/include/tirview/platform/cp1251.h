#pragma once
// Code page 1251, the 8-bit encoding of every text file the system writes.

#include <QByteArray>
#include <QStringView>
#include <string>
#include <string_view>

namespace tirview::platform {

/// Encodes `text` in code page 1251; a character with no 1251 form becomes '?'.
QByteArray EncodeCp1251(QStringView text);

/// Encodes UTF-8 `text` in code page 1251, appending to `out`; ASCII passes straight through.
void AppendUtf8AsCp1251(std::string_view text, QByteArray& out);

/// The same, appending to a standard string (the form tirdump's output chunks take).
void AppendUtf8AsCp1251(std::string_view text, std::string& out);

}  // namespace tirview::platform
