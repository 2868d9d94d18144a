/*
 * Carries out edits on a document and keeps one caret in step with it. Typing and pasting go
 * through Insert, the deletions through Erase; both note the edit first, then call Replace, and
 * put the caret, with nothing selected, at the position it returns. The Delete methods only choose
 * a range: the selection if there is one, else a stretch measured by the TextCaret functions. Undo
 * and redo take their caret place from the document and leave no note.
 */
#include "text/TextEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <string_view>

#include "text/SnapshotMimeData.h"

namespace tirview::ui {
namespace {

std::u16string_view View(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

// CR LF pairs go first: replaced sign by sign, "a\r\nb" would get two line breaks instead of one.
QString WithPlainLineBreaks(QString text) {
  // U+2028 would be saved as '?': the file format knows one line break only.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  for (QChar& c : text)
    if (c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char('\n');
  return text;
}

void TextEditor::MoveCaret(TextPosition to, bool extend) {
  // Clamped before it is stored, so a caller may pass a place beyond the text.
  caret_.MoveTo(doc_.Clamp(to), extend);
  doc_.BreakUndoMerge();
}

void TextEditor::Select(TextPosition anchor, TextPosition position) {
  caret_.anchor = doc_.Clamp(anchor);
  caret_.position = doc_.Clamp(position);
  doc_.BreakUndoMerge();
}

void TextEditor::ClampCaret() {
  caret_.anchor = doc_.Clamp(caret_.anchor);
  caret_.position = doc_.Clamp(caret_.position);
}

QString TextEditor::TextOf(TextRange range) const {
  // One string, grown once: a selection may hold a whole large file.
  QString text;
  text.reserve(doc_.OffsetOf(range.end) - doc_.OffsetOf(range.begin));
  doc_.ForEachChunk(range, [&text](std::u16string_view chunk) {
    text.append(QStringView(chunk.data(), static_cast<qsizetype>(chunk.size())));
  });
  return text;
}

// Only while a screen reader listens: the text taken away is copied out first.
void TextEditor::Note(TextRange range, QStringView inserted) {
  // Must run before the document changes, as the offset and the removed text are read from the old
  // text. One note is held: a further edit replaces one not yet taken.
  if (!note_edits_) return;
  note_ = TextEditNote{doc_.OffsetOf(range.begin), TextOf(range), inserted.toString()};
}

void TextEditor::Insert(QStringView text, EditKind kind) {
  Note(caret_.Selection(), text);
  const TextPosition after = doc_.Replace(caret_.Selection(), View(text), kind);
  caret_.MoveTo(after, false);
}

void TextEditor::Erase(TextRange range, EditKind kind) {
  // Empty at either end of the text, where the caret functions return the place they were given;
  // then nothing is noted or replaced.
  if (range.IsEmpty()) return;
  Note(range, {});
  const TextPosition after = doc_.Replace(range, {}, kind);
  caret_.MoveTo(after, false);
}

void TextEditor::DeleteNext() {
  if (caret_.HasSelection()) return DeleteSelection();
  Erase({caret_.position, NextCharacter(doc_, caret_.position)}, EditKind::kDelete);
}

void TextEditor::DeletePrevious() {
  if (caret_.HasSelection()) return DeleteSelection();
  // Del and Backspace differ on purpose: with "e" and a combining accent, Del before them takes
  // both, Backspace after them only the accent.
  Erase({PreviousCodePoint(doc_, caret_.position), caret_.position}, EditKind::kBackspace);
}

void TextEditor::DeleteWordBack() {
  if (caret_.HasSelection()) return DeleteSelection();
  Erase({PreviousWordStart(doc_, caret_.position), caret_.position}, EditKind::kOther);
}

void TextEditor::DeleteWordForward() {
  if (caret_.HasSelection()) return DeleteSelection();
  // The spaces after the word go too: in "foo  bar" from column 0 the range ends at column 5.
  Erase({caret_.position, NextWordStart(doc_, caret_.position)}, EditKind::kOther);
}

void TextEditor::DeleteSelection() { Erase(caret_.Selection(), EditKind::kOther); }

void TextEditor::SelectAll() { Select({0, 0}, doc_.End()); }

void TextEditor::Copy() const {
  if (!caret_.HasSelection()) return;
  // The clipboard gets the selection as it is now, rendered only when pasted.
  QGuiApplication::clipboard()->setMimeData(
      new SnapshotMimeData(doc_.Snapshot(caret_.Selection())));
}

void TextEditor::Cut() {
  if (!caret_.HasSelection()) return;
  // Copy comes first because the deletion collapses the selection it reads.
  Copy();
  DeleteSelection();
}

void TextEditor::Paste() {
  const QString text = WithPlainLineBreaks(QGuiApplication::clipboard()->text());
  // A clipboard without text leaves the selection in place instead of erasing it.
  if (text.isEmpty()) return;
  Insert(text, EditKind::kOther);
}

void TextEditor::Undo() {
  // With nothing to undo the caret and the selection stay as they are.
  if (const auto range = doc_.Undo()) caret_.MoveTo(range->end, false);
}

void TextEditor::Redo() {
  if (const auto range = doc_.Redo()) caret_.MoveTo(range->end, false);
}

}  // namespace tirview::ui
