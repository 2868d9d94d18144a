#pragma once
// Undo and redo steps of a document, kept as pieces so a step costs what it changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/pieces.h"
#include "tirview/core/document/document.h"

namespace tirview::detail {

/// One change, both ways: lines [first_line, first_line + line_count) stand where the
/// lines of `stash` stood; undoing swaps them back. In text, the change replaced
/// `removed` code units at offset `begin` by `inserted` ones.
struct UndoStep {
  std::int64_t first_line = 0;
  std::int64_t line_count = 0;
  PieceList stash;
  std::int64_t begin = 0;
  std::int64_t removed = 0;
  std::int64_t inserted = 0;
  EditKind kind = EditKind::kOther;
};

/// The undo and redo stacks, with the merging of typing and of runs of Backspace or Del, and
/// the save point: the place among the steps where the text is as last saved.
class UndoHistory {
 public:
  /// Forgets every step; the text stays as saved, or not, as it was.
  void Clear();
  /// Makes the text as it is now the saved one; the next edit is a step of its own.
  void MarkSavePoint();
  /// Whether undoing and redoing have led back to the text as saved.
  bool AtSavePoint() const { return saved_depth_ == undo_.size(); }
  /// Takes in an edit just made: merged into the last step where kind and place allow,
  /// else a step of its own. Forgets what could be redone.
  void Record(const RecordStore& store, UndoStep step);
  /// Makes the steps fit a text that took `lines` whole lines (`chars` code units, breaks
  /// counted) in at line `line`, outside the undo history: steps on later lines move down, in
  /// every state the stacks lead through. False, with the steps untouched, when a step spans
  /// the place: then they no longer fit and must be forgotten.
  bool MakeRoom(std::int64_t line, std::int64_t lines, std::int64_t chars);
  /// Ends the running merge.
  void BreakMerge() { merge_open_ = false; }
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  /// The last step to undo, taken off its stack; nothing when there is none.
  std::optional<UndoStep> TakeUndo();
  /// The last undone step, taken off its stack; nothing when there is none.
  std::optional<UndoStep> TakeRedo();
  /// Puts an undone step where Redo finds it.
  void PushRedo(UndoStep step) { redo_.push_back(std::move(step)); }
  /// Puts a redone step back where Undo finds it.
  void PushUndo(UndoStep step) { undo_.push_back(std::move(step)); }

 private:
  bool Merges(const UndoStep& step) const;

  std::vector<UndoStep> undo_;
  std::vector<UndoStep> redo_;
  bool merge_open_ = false;
  // How many steps lead from the start to the saved text; kNowhere once none leads there.
  static constexpr std::size_t kNowhere = ~std::size_t{0};
  std::size_t saved_depth_ = 0;
};

}  // namespace tirview::detail
