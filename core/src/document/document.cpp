#include "tirview/core/document/document.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "document/document_access.h"
#include "document/piece_table.h"
#include "store/record_store.h"
#include "document/snapshot_parts.h"
#include "document/text_walk.h"
#include "tirview/core/record/text.h"
#include "document/undo_history.h"

// The document is a sequence of whole-line pieces (piece_table.h): runs of loaded records,
// kept as their 44 bytes and rendered on demand with the formatter of their load, and
// blocks of typed text. An edit turns the lines it touches into one new block; the pieces
// of the lines it replaced go to the undo step as they are, so even deleting every line of
// a huge load copies no text.

namespace tirview {

using detail::PieceList;
using detail::UndoStep;

struct TextDocument::Impl {
  // Shared with the snapshots taken of the text, which go on reading it after a Clear.
  std::shared_ptr<detail::RecordStore> store = std::make_shared<detail::RecordStore>();
  detail::PieceTable table{*store};
  detail::UndoHistory history;
  std::uint64_t revision = 0;
  std::vector<DocumentObserver*> observers;

  void Tell(const DocumentChange& change) const {
    for (DocumentObserver* observer : observers) observer->DocumentChanged(change);
  }

  // Puts the record's line after the last record's line (AddRecordAfterRecords); returns
  // where the lines it added begin and how many there are.
  DocumentChange AddAfterRecords(const RawRecord& raw, const SharedLineFormatter& formatter,
                                 const TextDocument& document);

  TextRange Ordered(TextRange range, const TextDocument& document) const {
    range = {document.Clamp(range.begin), document.Clamp(range.end)};
    if (range.end < range.begin) std::swap(range.begin, range.end);
    return range;
  }

  // Appends columns [from, to) of line `line` to `out`.
  void AppendLinePart(std::int64_t line, std::int64_t from, std::int64_t to,
                      std::u16string& out) const {
    detail::WalkLines(table, line, line + 1, [&](std::int64_t, std::u16string_view text) {
      out.append(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    });
  }

  // Undo and Redo alike: the lines of the stash go back in, the lines they replace become
  // the stash, and the step now leads the other way. Returns the change, to be told once the
  // step is back among the others.
  DocumentChange SwapBack(UndoStep& step) {
    const std::int64_t count = detail::LineCountOf(step.stash);
    const DocumentChange change{ChangeKind::kEdited, step.first_line, step.line_count, count};
    step.stash = table.Swap(step.first_line, step.line_count, std::move(step.stash));
    step.line_count = count;
    std::swap(step.removed, step.inserted);
    ++revision;
    return change;
  }

  // The range of text a step undone or redone put back.
  static TextRange PutBack(const UndoStep& step, const TextDocument& document) {
    return {document.PositionOf(step.begin), document.PositionOf(step.begin + step.inserted)};
  }
};

TextDocument::TextDocument() : impl_(std::make_unique<Impl>()) {}
TextDocument::~TextDocument() = default;

void TextDocument::Clear() {
  const DocumentChange change{ChangeKind::kReset, 0, LineCount(), 1};
  impl_->table.Reset();
  impl_->store->DropBatches();
  // A snapshot still reading the records keeps them; the document takes a store of its own.
  if (impl_->store.use_count() > 1) {
    impl_->store = std::make_shared<detail::RecordStore>();
    impl_->table.Rebind(*impl_->store);
  } else {
    impl_->store->Clear();
  }
  impl_->history.Clear();
  impl_->history.MarkSavePoint();
  ++impl_->revision;
  impl_->Tell(change);
}

// The line itself is never made here: the record and its length are enough to render it
// when asked for, and the formatter tells the length mostly without rendering.
void TextDocument::AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) {
  const DocumentChange change{ChangeKind::kAppended, LineCount() - 1, 0, 1};
  const std::int64_t length = impl_->store->Append(raw, formatter);
  impl_->table.AppendRecordLine(static_cast<std::int64_t>(impl_->store->Size() - 1), length);
  if (CanUndo() || CanRedo()) impl_->history.Clear();
  ++impl_->revision;
  impl_->Tell(change);
}

void TextDocument::MarkSaved() { impl_->history.MarkSavePoint(); }

bool TextDocument::IsModified() const { return !impl_->history.AtSavePoint(); }

void TextDocument::Subscribe(DocumentObserver* observer) { impl_->observers.push_back(observer); }

void TextDocument::Unsubscribe(DocumentObserver* observer) {
  std::erase(impl_->observers, observer);
}

// The line of the last stored record is looked for among the pieces from the end: records
// that followed a load sit near it, so this stays short however the text was edited.
DocumentChange TextDocument::Impl::AddAfterRecords(const RawRecord& raw,
                                                   const SharedLineFormatter& formatter,
                                                   const TextDocument& document) {
  std::optional<std::int64_t> after;
  if (const std::uint64_t size = store->Size(); size > 0) {
    const auto last = static_cast<std::int64_t>(size - 1);
    for (std::size_t k = table.PieceCount(); k-- > 0;) {
      const detail::Piece& piece = table.PieceAt(k);
      if (piece.IsRecords() && piece.first <= last && last < piece.first + piece.count) {
        after = table.FirstLineOf(k) + (last - piece.first) + 1;
        break;
      }
    }
  }
  const std::int64_t last_line = document.LineCount() - 1;
  const bool at_end = !after || *after == last_line;
  // Typed text on the last line stays a line of its own, before the record: the empty line
  // after it is a line added too.
  const bool break_typed = at_end && document.LineLength(last_line) != 0;
  if (break_typed) table.Swap(last_line + 1, 0, {detail::TextPiece(detail::TextBlock::Make(u"\n"))});
  const std::int64_t line = at_end ? document.LineCount() - 1 : *after;
  const auto length = static_cast<std::int64_t>(formatter->LineLength(raw));
  store->Append(raw, length, formatter);
  const auto record = static_cast<std::int64_t>(store->Size() - 1);
  if (at_end) {
    table.AppendRecordLine(record, length);
  } else {
    table.Swap(line, 0, {detail::RecordPiece(*store, record, 1)});
  }
  // The empty line put after typed text above moves no step: every step lies before it.
  if (!history.MakeRoom(line, 1, length + 1)) history.Clear();
  return {ChangeKind::kAppended, line, 0, break_typed ? 2 : 1};
}

std::int64_t TextDocument::AddRecordAfterRecords(const RawRecord& raw,
                                                 const SharedLineFormatter& formatter) {
  const DocumentChange change = impl_->AddAfterRecords(raw, formatter, *this);
  ++impl_->revision;
  impl_->Tell(change);
  return change.first_line;
}

// Each record goes right after the one before it, so together they are one run of lines.
void TextDocument::AddRecordsAfterRecords(std::span<const RawRecord> records,
                                          const SharedLineFormatter& formatter) {
  if (records.empty()) return;
  DocumentChange change = impl_->AddAfterRecords(records.front(), formatter, *this);
  for (const RawRecord& raw : records.subspan(1))
    change.lines_added += impl_->AddAfterRecords(raw, formatter, *this).lines_added;
  ++impl_->revision;
  impl_->Tell(change);
}

// A batch of a load: the lines' pieces and sums move once for all of them.
void TextDocument::AppendRecords(std::span<const RawRecord> records,
                                 const SharedLineFormatter& formatter) {
  if (records.empty()) return;
  const auto first = static_cast<std::int64_t>(impl_->store->Size());
  RecordsAppended(first, impl_->store->Append(records, formatter));
}

void TextDocument::RecordsAppended(std::int64_t first, std::int64_t chars) {
  const auto count = static_cast<std::int64_t>(impl_->store->Size()) - first;
  const DocumentChange change{ChangeKind::kAppended, LineCount() - 1, 0, count};
  impl_->table.AppendRecordLines(first, count, chars);
  if (CanUndo() || CanRedo()) impl_->history.Clear();
  ++impl_->revision;
  impl_->Tell(change);
}

std::size_t TextDocument::BatchRecords() const {
  return static_cast<std::size_t>(impl_->store->BatchRecords());
}

std::size_t TextDocument::RecordsBeforeBatches() const {
  return static_cast<std::size_t>(impl_->store->RecordsBeforeBatches());
}

std::size_t TextDocument::BatchesAtOnce() const { return detail::RecordStore::BatchesAtOnce(); }

void TextDocument::StartBatch(BatchFill fill, const SharedLineFormatter& formatter) {
  impl_->store->StartBatch(std::move(fill), formatter);
}

bool TextDocument::WaitBatch(std::chrono::milliseconds most) {
  return impl_->store->WaitBatch(most);
}

std::size_t TextDocument::TakeBatch() {
  const auto first = static_cast<std::int64_t>(impl_->store->Size());
  std::uint64_t count = 0;
  const std::int64_t chars = impl_->store->TakeBatch(count);
  if (count > 0) RecordsAppended(first, chars);
  return static_cast<std::size_t>(count);
}

void TextDocument::DropBatches() noexcept { impl_->store->DropBatches(); }

std::int64_t TextDocument::LineCount() const { return impl_->table.LineCount(); }

std::u16string TextDocument::Line(std::int64_t line) const {
  std::u16string text;
  impl_->AppendLinePart(line, 0, LineLength(line), text);
  return text;
}

std::int64_t TextDocument::LineLength(std::int64_t line) const {
  return impl_->table.LineLength(line);
}

std::int64_t TextDocument::LongestLineLength() const { return impl_->table.Longest(); }

std::int64_t TextDocument::CharacterCount() const { return impl_->table.CharCount() - 1; }

bool TextDocument::IsEmpty() const { return LineCount() == 1 && LineLength(0) == 0; }

TextPosition TextDocument::End() const { return {LineCount() - 1, LineLength(LineCount() - 1)}; }

TextPosition TextDocument::Clamp(TextPosition p) const {
  p.line = std::clamp<std::int64_t>(p.line, 0, LineCount() - 1);
  p.column = std::clamp<std::int64_t>(p.column, 0, LineLength(p.line));
  return p;
}

std::int64_t TextDocument::OffsetOf(TextPosition p) const {
  p = Clamp(p);
  return impl_->table.LineStart(p.line) + p.column;
}

TextPosition TextDocument::PositionOf(std::int64_t offset) const {
  return impl_->table.PositionOf(std::clamp<std::int64_t>(offset, 0, CharacterCount()));
}

void TextDocument::ForEachChunk(TextRange range,
                                const std::function<void(std::u16string_view)>& sink) const {
  range = impl_->Ordered(range, *this);
  if (!range.IsEmpty()) detail::ChunksOf(impl_->table, range, sink);
}

void TextDocument::ForEachLine(
    std::int64_t first, std::int64_t last,
    const std::function<void(std::int64_t, std::u16string_view)>& sink) const {
  detail::WalkLines(impl_->table, std::max<std::int64_t>(first, 0), std::min(last, LineCount()),
                    sink);
}

void TextDocument::ForEachUtf8Chunk(const std::function<void(std::string_view)>& sink) const {
  detail::Utf8ChunksOf(impl_->table, sink);
}

std::u16string TextDocument::Text(TextRange range) const {
  range = impl_->Ordered(range, *this);
  return detail::TextOf(impl_->table, range, OffsetOf(range.end) - OffsetOf(range.begin));
}

TextSnapshot TextDocument::Snapshot(TextRange range) const {
  range = impl_->Ordered(range, *this);
  const TextPosition b = range.begin;
  const TextPosition e = range.end;
  // The ends of the range cut their lines: those two become blocks of their own; the whole
  // lines between are the document's pieces as they are.
  auto cut_line = [this](std::int64_t line, std::int64_t from, std::int64_t to) {
    std::u16string text;
    impl_->AppendLinePart(line, from, to, text);
    text.push_back(u'\n');
    return detail::TextPiece(detail::TextBlock::Make(std::move(text)));
  };
  PieceList pieces;
  if (b.line == e.line) {
    pieces.push_back(cut_line(b.line, b.column, e.column));
  } else {
    pieces.push_back(cut_line(b.line, b.column, LineLength(b.line)));
    if (e.line > b.line + 1) {
      PieceList whole = impl_->table.Lines(b.line + 1, e.line);
      pieces.insert(pieces.end(), std::make_move_iterator(whole.begin()),
                    std::make_move_iterator(whole.end()));
    }
    pieces.push_back(cut_line(e.line, 0, e.column));
  }
  return detail::SnapshotParts::Make(impl_->store, std::move(pieces));
}

std::uint64_t TextDocument::Revision() const { return impl_->revision; }

std::uint64_t TextDocument::RecordCount() const { return impl_->store->Size(); }

// The lines from the range's first to its last become one new block: the head of the
// first, the text, the tail of the last.
TextPosition TextDocument::Replace(TextRange range, std::u16string_view text, EditKind kind) {
  range = impl_->Ordered(range, *this);
  const std::int64_t begin = OffsetOf(range.begin);
  const std::int64_t end = OffsetOf(range.end);
  const std::int64_t tail = LineLength(range.end.line) - range.end.column;
  std::u16string joined;
  joined.reserve(static_cast<std::size_t>(range.begin.column) + text.size() +
                 static_cast<std::size_t>(tail) + 1);
  impl_->AppendLinePart(range.begin.line, 0, range.begin.column, joined);
  const std::size_t text_begin = joined.size();
  joined.append(text);
  impl_->AppendLinePart(range.end.line, range.end.column, LineLength(range.end.line), joined);
  joined.push_back(u'\n');
  // The head and the tail are parts of lines: only the text may hold breaks.
  auto block = detail::TextBlock::Make(std::move(joined), text_begin, text_begin + text.size());
  const std::int64_t lines = block->LineCount();
  const TextPosition after{range.begin.line + lines - 1, block->LineLength(lines - 1) - tail};
  const std::int64_t replaced = range.end.line - range.begin.line + 1;
  PieceList stash = impl_->table.Swap(range.begin.line, replaced,
                                      {detail::TextPiece(std::move(block))});
  impl_->history.Record(*impl_->store, {range.begin.line, lines, std::move(stash), begin,
                                        end - begin, static_cast<std::int64_t>(text.size()), kind});
  ++impl_->revision;
  impl_->Tell({ChangeKind::kEdited, range.begin.line, replaced, lines});
  return after;
}

void TextDocument::BreakUndoMerge() { impl_->history.BreakMerge(); }

bool TextDocument::CanUndo() const { return impl_->history.CanUndo(); }
bool TextDocument::CanRedo() const { return impl_->history.CanRedo(); }

std::optional<TextRange> TextDocument::Undo() {
  std::optional<UndoStep> step = impl_->history.TakeUndo();
  if (!step) return std::nullopt;
  const DocumentChange change = impl_->SwapBack(*step);
  const TextRange put_back = Impl::PutBack(*step, *this);
  impl_->history.PushRedo(std::move(*step));
  impl_->Tell(change);
  return put_back;
}

std::optional<TextRange> TextDocument::Redo() {
  std::optional<UndoStep> step = impl_->history.TakeRedo();
  if (!step) return std::nullopt;
  const DocumentChange change = impl_->SwapBack(*step);
  const TextRange put_back = Impl::PutBack(*step, *this);
  impl_->history.PushUndo(std::move(*step));
  impl_->Tell(change);
  return put_back;
}

const detail::PieceTable& detail::DocumentAccess::Table(const TextDocument& document) {
  return document.impl_->table;
}

}  // namespace tirview
