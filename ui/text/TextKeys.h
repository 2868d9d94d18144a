#pragma once
// What a key does in the text area, by the platform's standard key bindings.

#include <optional>

class QKeyEvent;

namespace tirview::ui {

/// A key's meaning in the text area.
enum class TextKey {
  kNextCharacter,
  kPreviousCharacter,
  kNextWord,
  kPreviousWord,
  kNextLine,
  kPreviousLine,
  kNextPage,
  kPreviousPage,
  kLineStart,
  kLineEnd,
  kDocumentStart,
  kDocumentEnd,
  kSelectAll,
  kCopy,
  kCut,
  kPaste,
  kUndo,
  kRedo,
  kDeleteNext,      ///< Del: the selection, or the next character
  kDeletePrevious,  ///< Backspace: the selection, or the previous character
  kDeleteWordBack,
  kDeleteWordForward,
  kNewLine,  ///< Enter and Shift+Enter alike: a line break
  kTab,
};

/// A key's meaning and whether it extends the selection (the Shift forms of the moves).
struct TextKeyAction {
  TextKey key;
  bool extend = false;
};

/// Whether `key` is one of the caret moves (kNextCharacter to kDocumentEnd).
bool IsCaretMove(TextKey key);

/// What `event` means in the text area, or nothing for a key that types text or is not ours.
std::optional<TextKeyAction> TextKeyActionFor(const QKeyEvent& event);

}  // namespace tirview::ui
