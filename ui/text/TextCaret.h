#pragma once
// The text area's caret and selection, and where the caret goes by characters, words and lines.

#include "tirview/core/document/document.h"

namespace tirview::ui {

/// The caret and the selection's fixed end; the selection lies between the two.
struct Caret {
  TextPosition anchor;
  TextPosition position;

  /// Whether any text is selected.
  bool HasSelection() const { return anchor != position; }
  /// The selected text's range, in document order.
  TextRange Selection() const {
    return anchor < position ? TextRange{anchor, position} : TextRange{position, anchor};
  }
  /// Puts the caret at `to`; the selection grows or shrinks when `extend`, else it goes.
  void MoveTo(TextPosition to, bool extend) {
    position = to;
    if (!extend) anchor = to;
  }
  friend bool operator==(const Caret&, const Caret&) = default;
};

/// The next caret place after `at`: past one character as the user sees it (a surrogate pair
/// or a letter with its accents), or to the next line's start from a line's end.
TextPosition NextCharacter(const TextDocument& doc, TextPosition at);

/// The caret place before `at`, as NextCharacter the other way.
TextPosition PreviousCharacter(const TextDocument& doc, TextPosition at);

/// The place one code point before `at` (what Backspace erases), or the previous line's end.
TextPosition PreviousCodePoint(const TextDocument& doc, TextPosition at);

/// The start of the next word after `at`: past the rest of this word or run of signs and the
/// spaces after it; from a line's end, the next line's start.
TextPosition NextWordStart(const TextDocument& doc, TextPosition at);

/// The start of the word before `at`, past the spaces before it; from a line's start, the end
/// of the previous line.
TextPosition PreviousWordStart(const TextDocument& doc, TextPosition at);

/// The word, run of spaces or run of signs at `at` (what a double click selects).
TextRange WordAt(const TextDocument& doc, TextPosition at);

/// Line `line` with its line break, when it has one (what a triple click selects).
TextRange LineWithBreak(const TextDocument& doc, std::int64_t line);

}  // namespace tirview::ui
