/*
 * Translates a key press into an editing action without carrying it out. The press is first
 * compared with a table of Qt's standard keys, which holds the platform differences, and only then
 * with a few fixed keys. A press that neither step recognises gives an empty result, which leaves
 * its handling to the caller. The caret moves are recognised by their place in the enum, so its
 * order is part of the logic.
 */
#include "text/TextKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace tirview::ui {
namespace {

// One row of the table. Several standard keys may lead to one action: the start of a line and the
// start of a block both give kLineStart. Moves appear twice, once with `extend` false and once
// with it true.
struct Binding {
  QKeySequence::StandardKey standard;
  TextKey key;
  bool extend;
};

// The bindings QPlainTextEdit honours, looked up through QKeySequence so every platform keeps
// its own keys. Order matters only where two standard keys share a key: none do on one platform.
constexpr Binding kBindings[] = {
    {QKeySequence::MoveToNextChar, TextKey::kNextCharacter, false},
    {QKeySequence::MoveToPreviousChar, TextKey::kPreviousCharacter, false},
    {QKeySequence::MoveToNextWord, TextKey::kNextWord, false},
    {QKeySequence::MoveToPreviousWord, TextKey::kPreviousWord, false},
    {QKeySequence::MoveToNextLine, TextKey::kNextLine, false},
    {QKeySequence::MoveToPreviousLine, TextKey::kPreviousLine, false},
    {QKeySequence::MoveToNextPage, TextKey::kNextPage, false},
    {QKeySequence::MoveToPreviousPage, TextKey::kPreviousPage, false},
    {QKeySequence::MoveToStartOfLine, TextKey::kLineStart, false},
    {QKeySequence::MoveToEndOfLine, TextKey::kLineEnd, false},
    {QKeySequence::MoveToStartOfBlock, TextKey::kLineStart, false},
    {QKeySequence::MoveToEndOfBlock, TextKey::kLineEnd, false},
    {QKeySequence::MoveToStartOfDocument, TextKey::kDocumentStart, false},
    {QKeySequence::MoveToEndOfDocument, TextKey::kDocumentEnd, false},
    {QKeySequence::SelectNextChar, TextKey::kNextCharacter, true},
    {QKeySequence::SelectPreviousChar, TextKey::kPreviousCharacter, true},
    {QKeySequence::SelectNextWord, TextKey::kNextWord, true},
    {QKeySequence::SelectPreviousWord, TextKey::kPreviousWord, true},
    {QKeySequence::SelectNextLine, TextKey::kNextLine, true},
    {QKeySequence::SelectPreviousLine, TextKey::kPreviousLine, true},
    {QKeySequence::SelectNextPage, TextKey::kNextPage, true},
    {QKeySequence::SelectPreviousPage, TextKey::kPreviousPage, true},
    {QKeySequence::SelectStartOfLine, TextKey::kLineStart, true},
    {QKeySequence::SelectEndOfLine, TextKey::kLineEnd, true},
    {QKeySequence::SelectStartOfBlock, TextKey::kLineStart, true},
    {QKeySequence::SelectEndOfBlock, TextKey::kLineEnd, true},
    {QKeySequence::SelectStartOfDocument, TextKey::kDocumentStart, true},
    {QKeySequence::SelectEndOfDocument, TextKey::kDocumentEnd, true},
    {QKeySequence::SelectAll, TextKey::kSelectAll, false},
    {QKeySequence::Copy, TextKey::kCopy, false},
    {QKeySequence::Cut, TextKey::kCut, false},
    {QKeySequence::Paste, TextKey::kPaste, false},
    {QKeySequence::Undo, TextKey::kUndo, false},
    {QKeySequence::Redo, TextKey::kRedo, false},
    {QKeySequence::Delete, TextKey::kDeleteNext, false},
    {QKeySequence::Backspace, TextKey::kDeletePrevious, false},
    {QKeySequence::DeleteStartOfWord, TextKey::kDeleteWordBack, false},
    {QKeySequence::DeleteEndOfWord, TextKey::kDeleteWordForward, false},
    {QKeySequence::InsertParagraphSeparator, TextKey::kNewLine, false},
    {QKeySequence::InsertLineSeparator, TextKey::kNewLine, false},
};

}  // namespace

// A range test on the enum's order: a new move must be declared between these two values, and
// anything else outside them, or it is misjudged here.
bool IsCaretMove(TextKey key) {
  return key >= TextKey::kNextCharacter && key <= TextKey::kDocumentEnd;
}

std::optional<TextKeyAction> TextKeyActionFor(const QKeyEvent& event) {
  // The first matching row wins, so the switch below sees only presses that no standard key
  // claims.
  for (const Binding& b : kBindings)
    if (event.matches(b.standard)) return TextKeyAction{b.key, b.extend};
  // Keys the standard bindings leave out but text areas take all the same: Shift+Backspace
  // as Backspace, Enter with any other modifier as Enter, a plain Tab as a tab.
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  // The keypad flag was masked out above, so the keypad's Enter is judged by its real modifiers
  // alone.
  switch (event.key()) {
    case Qt::Key_Backspace:
      // True with no modifier or with Shift; with Ctrl, Alt or Meta the press falls through to the
      // empty result.
      if (!(mods & ~Qt::ShiftModifier)) return TextKeyAction{TextKey::kDeletePrevious};
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Shift is allowed here, while Ctrl, Alt or Meta make the press no line break.
      if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return TextKeyAction{TextKey::kNewLine};
      break;
    case Qt::Key_Tab:
      // Tab with a modifier is not taken, so Ctrl+Tab gives no action here.
      if (mods == Qt::NoModifier) return TextKeyAction{TextKey::kTab};
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace tirview::ui
