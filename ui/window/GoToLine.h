#pragma once
// Going to a line of the text area by its number.

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace tirview {
class TextDocument;
}

namespace tirview::ui {

class TextArea;

/// The lines a user sees and can go to: all of them but the empty one after a final line break
/// (an empty text still has its one line).
std::int64_t NumberedLineCount(const TextDocument& document);

/// The line number `text` names, from 1 to `last`; nothing when it is not a whole number in
/// that range written in decimal digits (spaces around it allowed).
std::optional<std::int64_t> ReadLineNumber(const QString& text, std::int64_t last);

/// Asks for a line number from 1 to the number of lines, starting from the caret's line, and
/// puts the caret at the start of that line, shown in the middle of the view; Отмена leaves the
/// caret where it was. OK stays disabled while the field holds no line number.
void GoToLine(TextArea* area, QWidget* parent);

}  // namespace tirview::ui
