#include "document/undo_history.h"

#include <algorithm>
#include <utility>

namespace tirview::detail {
namespace {

void AppendPieces(PieceList pieces, PieceList& out) {
  for (Piece& piece : pieces) {
    if (out.empty() || !TryJoin(out.back(), piece)) out.push_back(std::move(piece));
  }
}

// `step` made right after `last` on lines that meet its lines: one step that leads from
// the text before `last` to the text after `step`. The lines `step` took out that `last`
// had put in are dropped; those it took from either side join `last`'s stash.
UndoStep Compose(const RecordStore& store, UndoStep last, UndoStep step) {
  const std::int64_t taken = LineCountOf(step.stash);
  const std::int64_t last_end = last.first_line + last.line_count;
  const std::int64_t step_end = step.first_line + taken;
  PieceList stash;
  AppendLines(store, step.stash, 0, last.first_line - step.first_line, stash);
  AppendPieces(std::move(last.stash), stash);
  AppendLines(store, step.stash, last_end - step.first_line, taken, stash);
  UndoStep merged;
  merged.first_line = std::min(last.first_line, step.first_line);
  merged.line_count = step.line_count +
                      std::max<std::int64_t>(0, step.first_line - last.first_line) +
                      std::max<std::int64_t>(0, last_end - step_end);
  merged.stash = std::move(stash);
  merged.begin = std::min(last.begin, step.begin);
  merged.removed = last.removed + step.removed;
  merged.inserted = last.inserted + step.inserted;
  merged.kind = step.kind;
  return merged;
}

}  // namespace

void UndoHistory::Clear() {
  saved_depth_ = AtSavePoint() ? 0 : kNowhere;
  undo_.clear();
  redo_.clear();
  merge_open_ = false;
}

void UndoHistory::MarkSavePoint() {
  saved_depth_ = undo_.size();
  merge_open_ = false;
}

// Typing joins the typing that ended where it begins; a Backspace joins the run that
// began where it ends; a Del joins the run that began where it begins. Each time the new
// edit's lines meet the lines the last step put in, as Compose needs.
bool UndoHistory::Merges(const UndoStep& step) const {
  if (!merge_open_ || undo_.empty() || undo_.back().kind != step.kind) return false;
  const UndoStep& last = undo_.back();
  switch (step.kind) {
    case EditKind::kTyping:
      return step.removed == 0 && step.begin == last.begin + last.inserted;
    case EditKind::kBackspace:
      return step.inserted == 0 && step.begin + step.removed == last.begin;
    case EditKind::kDelete:
      return step.inserted == 0 && step.begin == last.begin;
    case EditKind::kOther:
      break;
  }
  return false;
}

// A save point among the steps to redo is lost with them; so is one a merge would change the
// text of.
void UndoHistory::Record(const RecordStore& store, UndoStep step) {
  redo_.clear();
  const EditKind kind = step.kind;
  const bool merges = Merges(step);
  if (saved_depth_ > undo_.size() || (merges && saved_depth_ == undo_.size()))
    saved_depth_ = kNowhere;
  if (merges) {
    undo_.back() = Compose(store, std::move(undo_.back()), std::move(step));
  } else {
    undo_.push_back(std::move(step));
  }
  merge_open_ = kind != EditKind::kOther;
}

std::optional<UndoStep> UndoHistory::TakeUndo() {
  if (undo_.empty()) return std::nullopt;
  merge_open_ = false;
  UndoStep step = std::move(undo_.back());
  undo_.pop_back();
  return step;
}

std::optional<UndoStep> UndoHistory::TakeRedo() {
  if (redo_.empty()) return std::nullopt;
  merge_open_ = false;
  UndoStep step = std::move(redo_.back());
  redo_.pop_back();
  return step;
}

namespace {

// Where the new lines stand in each state a stack leads through, from the state it starts
// at: a step wholly before them moves them by what undoing it changes; a step wholly after
// them moves down itself.
bool ShiftStack(std::vector<UndoStep>& stack, std::int64_t line, std::int64_t lines,
                std::int64_t chars, bool apply) {
  for (auto step = stack.rbegin(); step != stack.rend(); ++step) {
    if (step->first_line + step->line_count <= line) {
      line += LineCountOf(step->stash) - step->line_count;
    } else if (step->first_line >= line) {
      if (apply) {
        step->first_line += lines;
        step->begin += chars;
      }
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool UndoHistory::MakeRoom(std::int64_t line, std::int64_t lines, std::int64_t chars) {
  // Tried first, so a step that spans the place leaves every step as it was.
  if (!ShiftStack(undo_, line, lines, chars, false) ||
      !ShiftStack(redo_, line, lines, chars, false))
    return false;
  ShiftStack(undo_, line, lines, chars, true);
  ShiftStack(redo_, line, lines, chars, true);
  merge_open_ = false;
  return true;
}

}  // namespace tirview::detail
