/*
 * Holds an editable text as a vector of UTF-16 lines without their breaks, which always has at
 * least one entry. Replace, Undo and Redo change it through RawReplace; each edit is kept as a
 * step with its start, the text taken out and the text put in, and Move passes a step between the
 * two stacks while swapping those texts. Record lines bypass the history: AppendRecord drops it,
 * while InsertRecordLine moves the steps along where it can. merge_open_ tells whether the next
 * edit may still extend the newest step. Line and LineLength need a valid line number, while
 * lookups by position or offset first bring their argument into range.
 */
#pragma once
// The document tests' oracle: every line a string, every lookup a walk, undo steps as text.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tirview/core/document/document.h"
#include "tirview/core/record/text.h"

namespace tirview {

// Positions and ranges in a failed assertion as (line, column).
inline void PrintTo(const TextPosition& p, std::ostream* os) {
  *os << "(" << p.line << ", " << p.column << ")";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to be in the
// namespace of the printed types and not in the testing one.
inline void PrintTo(const TextRange& r, std::ostream* os) {
  PrintTo(r.begin, os);
  *os << "-";
  PrintTo(r.end, os);
}

}  // namespace tirview

namespace tirview::testing {

// `utf8` as UTF-16.
inline std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  AppendUtf16(utf8, out);
  return out;
}

// The position just past `text` inserted at `begin`.
inline TextPosition PositionAfter(TextPosition begin, std::u16string_view text) {
  // "ab\ncd" put in at (2, 5) ends at (3, 2): one break moves the line on, and the column counts
  // the 5 - 2 - 1 characters after it. The starting column matters only when the text has no
  // break.
  const auto last_break = text.rfind(u'\n');
  if (last_break == std::u16string_view::npos)
    return {begin.line, begin.column + static_cast<std::int64_t>(text.size())};
  const auto breaks = std::count(text.begin(), text.end(), u'\n');
  return {begin.line + breaks, static_cast<std::int64_t>(text.size() - last_break - 1)};
}

// The same contract as TextDocument, done the obvious way.
class PlainDocument {
 public:
  void Clear() {
    // One empty line and not none, since End and Clamp rely on a last line being there.
    lines_.assign(1, std::u16string());
    undo_.clear();
    redo_.clear();
    merge_open_ = false;
  }

  void AppendRecord(std::string_view line) {
    // The record goes in before the last line, which stays last: {""} becomes {"r1", ""} and then
    // {"r1", "r2", ""}. `line` is stored as one entry, so it must come without a break.
    lines_.insert(lines_.end() - 1, Utf16(line));
    undo_.clear();
    redo_.clear();
    merge_open_ = false;
  }

  // A record line put in at `line` by a follow (one past the last line: after a new empty
  // line). The steps move with their lines, in each state their stack leads through; a step
  // that spans the place makes the history go.
  void InsertRecordLine(std::int64_t line, std::string_view text) {
    if (line == LineCount()) lines_.emplace_back();
    lines_.insert(lines_.begin() + line, Utf16(text));
    merge_open_ = false;
    // A trial run over both stacks that changes nothing. Shifting at once could leave one stack
    // moved and the other not when a later step turns out to span the place.
    if (!Shift(undo_, line, true, false) || !Shift(redo_, line, false, false)) {
      undo_.clear();
      redo_.clear();
      return;
    }
    Shift(undo_, line, true, true);
    Shift(redo_, line, false, true);
  }

  std::int64_t LineCount() const { return static_cast<std::int64_t>(lines_.size()); }
  const std::u16string& Line(std::int64_t line) const { return lines_[Index(line)]; }
  std::int64_t LineLength(std::int64_t line) const {
    return static_cast<std::int64_t>(Line(line).size());
  }
  std::int64_t LongestLineLength() const {
    std::size_t longest = 0;
    for (const auto& l : lines_) longest = std::max(longest, l.size());
    return static_cast<std::int64_t>(longest);
  }
  std::int64_t CharacterCount() const {
    // Starts with the breaks, one between each pair of neighbouring lines: {"ab", "c"} counts 1 +
    // 2 + 1 = 4.
    std::int64_t n = LineCount() - 1;
    for (const auto& l : lines_) n += static_cast<std::int64_t>(l.size());
    return n;
  }
  TextPosition End() const { return {LineCount() - 1, LineLength(LineCount() - 1)}; }
  TextPosition Clamp(TextPosition p) const {
    // The line comes first because the column's limit depends on it. A line past the end becomes
    // the last line but keeps its column, so (9, 0) leads to the start of that line and not to
    // End.
    p.line = std::clamp<std::int64_t>(p.line, 0, LineCount() - 1);
    p.column = std::clamp<std::int64_t>(p.column, 0, LineLength(p.line));
    return p;
  }
  std::int64_t OffsetOf(TextPosition p) const {
    p = Clamp(p);
    std::int64_t n = 0;
    for (std::int64_t l = 0; l < p.line; ++l) n += LineLength(l) + 1;
    return n + p.column;
  }
  TextPosition PositionOf(std::int64_t offset) const {
    offset = std::max<std::int64_t>(offset, 0);
    for (std::int64_t l = 0; l < LineCount(); ++l) {
      // The place just before a break belongs to the line it ends. In {"ab", "c"} offset 2 is (0,
      // 2) and offset 3 is (1, 0); 5 lies past the text and gives End.
      if (offset <= LineLength(l)) return {l, offset};
      offset -= LineLength(l) + 1;
    }
    return End();
  }
  std::u16string Text(TextRange r) const {
    // Clamping does not swap the ends, so the range has to run forwards.
    r = {Clamp(r.begin), Clamp(r.end)};
    std::u16string out;
    for (std::int64_t l = r.begin.line; l <= r.end.line; ++l) {
      const auto& s = Line(l);
      const std::int64_t from = l == r.begin.line ? r.begin.column : 0;
      const std::int64_t to = l == r.end.line ? r.end.column : static_cast<std::int64_t>(s.size());
      out.append(s, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
      if (l != r.end.line) out.push_back(u'\n');
    }
    return out;
  }
  std::u16string Text() const { return Text({{0, 0}, End()}); }

  TextPosition Replace(TextRange range, std::u16string_view text, EditKind kind) {
    range = {Clamp(range.begin), Clamp(range.end)};
    // The old text must be read before RawReplace overwrites it. A step is also made when the edit
    // changes nothing.
    Step step{range.begin, Text(range), std::u16string(text), kind};
    const TextPosition after = RawReplace(range, text);
    redo_.clear();
    const bool open = merge_open_ && !undo_.empty() && undo_.back().kind == kind;
    // Typing extends the last step when it starts exactly where that step's text ends and takes
    // nothing out: "a" at (0, 0) and then "b" at (0, 1) become one step "ab".
    if (open && kind == EditKind::kTyping && step.removed.empty() &&
        PositionAfter(undo_.back().begin, undo_.back().inserted) == range.begin) {
      undo_.back().inserted += step.inserted;
    } else if (open && kind == EditKind::kBackspace && step.inserted.empty() &&
               range.end == undo_.back().begin) {
      // Backspace works towards the start, so the newly removed text goes in front: taking out "b"
      // and then "a" leaves one step that removed "ab" and begins at the "a".
      undo_.back().begin = range.begin;
      undo_.back().removed = step.removed + undo_.back().removed;
    } else if (open && kind == EditKind::kDelete && step.inserted.empty() &&
               range.begin == undo_.back().begin) {
      // Delete stays in place while the text after it moves up, so the removed text is added at
      // the end and the start does not change.
      undo_.back().removed += step.removed;
    } else {
      undo_.push_back(std::move(step));
    }
    merge_open_ = kind != EditKind::kOther;
    return after;
  }
  void BreakUndoMerge() { merge_open_ = false; }
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  std::optional<TextRange> Undo() { return Move(undo_, redo_, false); }
  std::optional<TextRange> Redo() { return Move(redo_, undo_, true); }

 private:
  // Both texts start at `begin`, so one step serves both directions: undo puts `removed` where
  // `inserted` stands, redo the reverse.
  struct Step {
    TextPosition begin;
    std::u16string removed;
    std::u16string inserted;
    EditKind kind = EditKind::kOther;
  };

  static std::size_t Index(std::int64_t line) { return static_cast<std::size_t>(line); }

  static std::int64_t Breaks(const std::u16string& text) {
    return std::count(text.begin(), text.end(), u'\n');
  }

  // The text an undo step put in stands in the text now; for a redo step, the one it took out.
  static bool Shift(std::vector<Step>& stack, std::int64_t line, bool undo, bool apply) {
    // Goes from the newest step to the oldest, because each step's positions hold for the text as
    // it was at that step.
    for (auto step = stack.rbegin(); step != stack.rend(); ++step) {
      const std::u16string& now = undo ? step->inserted : step->removed;
      const std::u16string& back = undo ? step->removed : step->inserted;
      if (step->begin.line + Breaks(now) < line) {
        line += Breaks(back) - Breaks(now);
      } else if (step->begin.line >= line) {
        if (apply) ++step->begin.line;
      } else {
        return false;
      }
    }
    return true;
  }

  std::optional<TextRange> Move(std::vector<Step>& from, std::vector<Step>& to, bool redo) {
    if (from.empty()) return std::nullopt;
    Step step = std::move(from.back());
    from.pop_back();
    // References into `step`, so RawReplace has to run before the step is moved to the other
    // stack.
    const std::u16string& now = redo ? step.removed : step.inserted;
    const std::u16string& back = redo ? step.inserted : step.removed;
    const TextPosition end = RawReplace({step.begin, PositionAfter(step.begin, now)}, back);
    to.push_back(std::move(step));
    merge_open_ = false;
    return TextRange{to.back().begin, end};
  }

  TextPosition RawReplace(TextRange r, std::u16string_view text) {
    // Joins what stays of the first line, the new text and what stays of the last, then splits
    // again. Replacing (0, 1)-(0, 3) of "abcd" with "x\ny" gives "ax\nyd" and so the lines "ax"
    // and "yd". The range must already be valid, as substr throws for a column past the end.
    std::u16string joined = Line(r.begin.line).substr(0, static_cast<std::size_t>(r.begin.column));
    joined.append(text);
    joined.append(Line(r.end.line).substr(static_cast<std::size_t>(r.end.column)));
    std::vector<std::u16string> fresh;
    std::size_t start = 0;
    for (auto brk = joined.find(u'\n'); brk != std::u16string::npos;
         brk = joined.find(u'\n', start)) {
      fresh.push_back(joined.substr(start, brk - start));
      start = brk + 1;
    }
    // Added even when empty, so there is at least one new line and the text never loses its last
    // one.
    fresh.push_back(joined.substr(start));
    lines_.erase(lines_.begin() + r.begin.line, lines_.begin() + r.end.line + 1);
    lines_.insert(lines_.begin() + r.begin.line, fresh.begin(), fresh.end());
    // `text` is read once more after lines_ has changed, so it must not be a view into one of the
    // stored lines.
    return PositionAfter(r.begin, text);
  }

  std::vector<std::u16string> lines_{std::u16string()};
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  bool merge_open_ = false;
};

}  // namespace tirview::testing
