#pragma once
// The text area's text and caret, and what typing, erasing and the clipboard do to them.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <utility>

#include "text/TextCaret.h"
#include "tirview/core/document/document.h"

namespace tirview::ui {

/// `text` with every kind of line break (CR LF, CR, U+2028, U+2029) made a plain '\n'.
QString WithPlainLineBreaks(QString text);

/// An edit made: where it began, the text it took away and the text it put there.
struct TextEditNote {
  std::int64_t offset = 0;
  QString removed;
  QString inserted;
};

/// A document with a caret. Edits replace the selection and leave the caret after them; every
/// change of the caret that is not an edit ends the running undo merge.
class TextEditor {
 public:
  /// The text.
  TextDocument& Document() { return doc_; }
  /// The text.
  const TextDocument& Document() const { return doc_; }
  /// The caret and the selection.
  const Caret& CaretState() const { return caret_; }

  /// Puts the caret (and with `extend` false the anchor) at `to`, kept inside the text.
  void MoveCaret(TextPosition to, bool extend);
  /// Selects from `anchor` to `position`, both kept inside the text.
  void Select(TextPosition anchor, TextPosition position);
  /// Puts the caret back inside the text after the text changed under it (a load).
  void ClampCaret();

  /// The text of `range` as one string.
  QString TextOf(TextRange range) const;
  /// The selected text.
  QString SelectedText() const { return TextOf(caret_.Selection()); }

  /// Replaces the selection by `text` ('\n' breaks lines).
  void Insert(QStringView text, EditKind kind = EditKind::kOther);
  /// Deletes the selection, else the character after the caret (Del).
  void DeleteNext();
  /// Deletes the selection, else the code point before the caret (Backspace).
  void DeletePrevious();
  /// Deletes the selection, else back to the start of the word before the caret.
  void DeleteWordBack();
  /// Deletes the selection, else up to the start of the next word.
  void DeleteWordForward();
  /// Deletes the selection, if any.
  void DeleteSelection();
  /// Selects the whole text.
  void SelectAll();
  /// Puts the selected text on the clipboard.
  void Copy() const;
  /// Copies, then deletes the selection.
  void Cut();
  /// Replaces the selection by the clipboard's text.
  void Paste();
  /// Undoes the last step and puts the caret where it was done.
  void Undo();
  /// Redoes the last undone step.
  void Redo();

  /// Has every edit from now on noted, for a screen reader to be told, or none.
  void NoteEdits(bool note) { note_edits_ = note; }
  /// The edit noted since the last call, if one was (undo and redo are not noted).
  std::optional<TextEditNote> TakeEditNote() { return std::exchange(note_, std::nullopt); }

 private:
  void Erase(TextRange range, EditKind kind);
  void Note(TextRange range, QStringView inserted);

  TextDocument doc_;
  Caret caret_;
  bool note_edits_ = false;
  std::optional<TextEditNote> note_;
};

}  // namespace tirview::ui
