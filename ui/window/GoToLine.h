#pragma once
// Going to a line of the text area by its number.

class QWidget;

namespace tirview::ui {

class TextArea;

/// Asks for a line number from 1 to the number of lines, starting from the caret's line, and
/// puts the caret at the start of that line, in view; Отмена leaves the caret where it was.
void GoToLine(TextArea* area, QWidget* parent);

}  // namespace tirview::ui
