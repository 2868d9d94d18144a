/*
 * Holds an editable text as a vector of UTF-16 lines and records edits so that they can be undone.
 * Replace clamps its range, saves the text about to go, then has RawReplace cut and splice the
 * lines; Undo and Redo call RawReplace directly with a saved step and move that step to the other
 * stack. Positions are line and column, while offsets count one character for each line break.
 * Each change to the lines raises the revision, so a caller can tell whether what it worked out
 * earlier still fits.
 */
#include "tirview/core/document.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tirview/core/text.h"

// A first, plain model: every line held as UTF-16. Correct and simple; the compact piece
// structure replaces it.

namespace tirview {
namespace {

// A stray continuation byte, or a sequence cut short by the end of the text, gives U+FFFD and
// moves on by one byte.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for the whole result, since UTF-16 never takes more units than UTF-8 takes bytes.
  out.reserve(utf8.size());
  if (IsAscii(utf8)) {
    for (const char c : utf8) out.push_back(static_cast<char16_t>(c));
    return out;
  }
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0xFFFD;
    std::size_t n = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b >> 5) == 0x6 && i + 1 < utf8.size()) {
      cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((b >> 4) == 0xE && i + 2 < utf8.size()) {
      cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      n = 3;
    } else if ((b >> 3) == 0x1E && i + 3 < utf8.size()) {
      cp = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
      n = 4;
    }
    // Characters past U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

// One edit, at `begin`, with both texts kept: undoing puts `removed` where `inserted` stands, and
// redoing does the reverse.
struct Step {
  TextPosition begin;
  std::u16string removed;
  std::u16string inserted;
  EditKind kind = EditKind::kOther;
};

// The position just past `text` inserted at `begin`.
TextPosition PositionAfter(TextPosition begin, std::u16string_view text) {
  const auto last_break = text.rfind(u'\n');
  if (last_break == std::u16string_view::npos)
    return {begin.line, begin.column + static_cast<std::int64_t>(text.size())};
  const auto breaks = std::count(text.begin(), text.end(), u'\n');
  return {begin.line + breaks, static_cast<std::int64_t>(text.size() - last_break - 1)};
}

}  // namespace

struct TextDocument::Impl {
  // Never empty: a text without characters is one empty line. Breaks are not stored but implied
  // between neighbouring elements.
  std::vector<std::u16string> lines{std::u16string()};
  std::vector<Step> undo;
  std::vector<Step> redo;
  // Whether the next edit may still join the newest undo step.
  bool merge_open = false;
  std::uint64_t revision = 0;

  // Needs a range already clamped and in order, as the columns go into the copy unchecked.
  std::u16string TextOf(TextRange r) const {
    std::u16string out;
    for (std::int64_t l = r.begin.line; l <= r.end.line; ++l) {
      const auto& s = lines[static_cast<std::size_t>(l)];
      const std::int64_t from = l == r.begin.line ? r.begin.column : 0;
      const std::int64_t to = l == r.end.line ? r.end.column : static_cast<std::int64_t>(s.size());
      out.append(s, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
      if (l != r.end.line) out.push_back(u'\n');
    }
    return out;
  }

  TextPosition RawReplace(TextRange r, std::u16string_view text) {
    const auto& first = lines[static_cast<std::size_t>(r.begin.line)];
    const auto& last = lines[static_cast<std::size_t>(r.end.line)];
    std::u16string joined = first.substr(0, static_cast<std::size_t>(r.begin.column));
    joined.append(text);
    // Copied before the erase below, which invalidates `first` and `last`.
    const std::u16string tail = last.substr(static_cast<std::size_t>(r.end.column));
    std::vector<std::u16string> fresh;
    std::size_t start = 0;
    for (;;) {
      const auto brk = joined.find(u'\n', start);
      if (brk == std::u16string::npos) break;
      fresh.push_back(joined.substr(start, brk - start));
      start = brk + 1;
    }
    // Runs even without a break, so at least one line goes back in for those erased.
    fresh.push_back(joined.substr(start) + tail);
    lines.erase(lines.begin() + r.begin.line, lines.begin() + r.end.line + 1);
    lines.insert(lines.begin() + r.begin.line, fresh.begin(), fresh.end());
    ++revision;
    return PositionAfter(r.begin, text);
  }
};

TextDocument::TextDocument() : impl_(std::make_unique<Impl>()) {}
TextDocument::~TextDocument() = default;

void TextDocument::Clear() {
  impl_->lines.assign(1, std::u16string());
  impl_->undo.clear();
  impl_->redo.clear();
  impl_->merge_open = false;
  // Counts on instead of restarting, so a revision noted before the clearing cannot match again by
  // chance.
  ++impl_->revision;
}

// Stores the line's text as given and puts it before the last line, which stays last: a first
// record added to an empty text leaves the record and an empty line after it.
void TextDocument::AppendRecord(const RawRecord& raw, std::string_view line,
                                const SharedLineFormatter& formatter) {
  (void)raw;
  (void)formatter;
  impl_->lines.insert(impl_->lines.end() - 1, Utf8ToUtf16(line));
  ++impl_->revision;
}

std::int64_t TextDocument::LineCount() const {
  return static_cast<std::int64_t>(impl_->lines.size());
}

// `line` must be within the text; unlike positions, it is not clamped.
std::u16string TextDocument::Line(std::int64_t line) const {
  return impl_->lines[static_cast<std::size_t>(line)];
}

std::int64_t TextDocument::LineLength(std::int64_t line) const {
  return static_cast<std::int64_t>(impl_->lines[static_cast<std::size_t>(line)].size());
}

std::int64_t TextDocument::LongestLineLength() const {
  std::size_t longest = 0;
  for (const auto& l : impl_->lines) longest = std::max(longest, l.size());
  return static_cast<std::int64_t>(longest);
}

std::int64_t TextDocument::CharacterCount() const {
  // Starts with the breaks, one fewer than the lines: "ab", "c" counts 1 + 3 = 4.
  std::int64_t n = LineCount() - 1;
  for (const auto& l : impl_->lines) n += static_cast<std::int64_t>(l.size());
  return n;
}

bool TextDocument::IsEmpty() const { return LineCount() == 1 && impl_->lines[0].empty(); }

TextPosition TextDocument::End() const { return {LineCount() - 1, LineLength(LineCount() - 1)}; }

TextPosition TextDocument::Clamp(TextPosition p) const {
  // The line comes first because the column's limit is the length of the line finally chosen.
  p.line = std::clamp<std::int64_t>(p.line, 0, LineCount() - 1);
  p.column = std::clamp<std::int64_t>(p.column, 0, LineLength(p.line));
  return p;
}

std::int64_t TextDocument::OffsetOf(TextPosition p) const {
  p = Clamp(p);
  std::int64_t n = 0;
  for (std::int64_t l = 0; l < p.line; ++l) n += LineLength(l) + 1;
  return n + p.column;
}

TextPosition TextDocument::PositionOf(std::int64_t offset) const {
  offset = std::max<std::int64_t>(offset, 0);
  for (std::int64_t l = 0; l < LineCount(); ++l) {
    if (offset <= LineLength(l)) return {l, offset};
    offset -= LineLength(l) + 1;
  }
  return End();
}

// Hands over the whole range as a single chunk, valid only during the call; an empty range never
// reaches `sink`.
void TextDocument::ForEachChunk(TextRange range,
                                const std::function<void(std::u16string_view)>& sink) const {
  const std::u16string text = Text(range);
  if (!text.empty()) sink(text);
}

std::u16string TextDocument::Text(TextRange range) const {
  return impl_->TextOf({Clamp(range.begin), Clamp(range.end)});
}

std::uint64_t TextDocument::Revision() const { return impl_->revision; }

TextPosition TextDocument::Replace(TextRange range, std::u16string_view text, EditKind kind) {
  range = {Clamp(range.begin), Clamp(range.end)};
  // The removed text has to be read before RawReplace overwrites it.
  Step step{range.begin, impl_->TextOf(range), std::u16string(text), kind};
  const TextPosition after = impl_->RawReplace(range, text);
  // Undone steps hold positions in the text as it was before this edit, so they can no longer be
  // replayed.
  impl_->redo.clear();
  auto& undo = impl_->undo;
  const bool open = impl_->merge_open && !undo.empty() && undo.back().kind == kind;
  // Typing joins when it starts where the last insertion ended and replaces nothing: "a" then "b"
  // becomes one step, "ab".
  if (open && kind == EditKind::kTyping && step.removed.empty() &&
      PositionAfter(undo.back().begin, undo.back().inserted) == range.begin) {
    undo.back().inserted += step.inserted;
  } else if (open && kind == EditKind::kBackspace && step.inserted.empty() &&
             range.end == undo.back().begin) {
    // Backspace eats towards the start, so the step's start moves back and the new text goes in
    // front: "c" then "b" gives "bc".
    undo.back().begin = range.begin;
    undo.back().removed = step.removed + undo.back().removed;
  } else if (open && kind == EditKind::kDelete && step.inserted.empty() &&
             range.begin == undo.back().begin) {
    // Delete keeps its place while the text after it moves up, so the newly removed text goes at
    // the end.
    undo.back().removed += step.removed;
  } else {
    undo.push_back(std::move(step));
  }
  // Even an edit that began a new step leaves it open for the next of its kind, unless it is
  // kOther.
  impl_->merge_open = kind != EditKind::kOther;
  return after;
}

void TextDocument::BreakUndoMerge() { impl_->merge_open = false; }

bool TextDocument::CanUndo() const { return !impl_->undo.empty(); }
bool TextDocument::CanRedo() const { return !impl_->redo.empty(); }

// Returns the range the restored text now fills, or nothing when there is no step.
std::optional<TextRange> TextDocument::Undo() {
  if (impl_->undo.empty()) return std::nullopt;
  Step step = std::move(impl_->undo.back());
  impl_->undo.pop_back();
  const TextPosition end = PositionAfter(step.begin, step.inserted);
  // Not through Replace, which would record a new step and clear the redo stack.
  const TextPosition back = impl_->RawReplace({step.begin, end}, step.removed);
  impl_->redo.push_back(std::move(step));
  // Otherwise the next keystroke could join the older step now on top of the stack.
  impl_->merge_open = false;
  return TextRange{impl_->redo.back().begin, back};
}

std::optional<TextRange> TextDocument::Redo() {
  if (impl_->redo.empty()) return std::nullopt;
  Step step = std::move(impl_->redo.back());
  impl_->redo.pop_back();
  // With the edit undone, `removed` is what stands at `begin`, so its length sets the range to
  // replace.
  const TextPosition end = PositionAfter(step.begin, step.removed);
  const TextPosition back = impl_->RawReplace({step.begin, end}, step.inserted);
  impl_->undo.push_back(std::move(step));
  impl_->merge_open = false;
  return TextRange{impl_->undo.back().begin, back};
}

}  // namespace tirview
