#pragma once
// Undo and redo steps of a document, kept as pieces so a step costs what it changed.

#include <cstdint>
#include <optional>
#include <vector>

#include "pieces.h"
#include "tirview/core/document.h"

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

/// The undo and redo stacks, with the merging of typing and of runs of Backspace or Del.
class UndoHistory {
 public:
  /// Forgets every step.
  void Clear();
  /// Takes in an edit just made: merged into the last step where kind and place allow,
  /// else a step of its own. Forgets what could be redone.
  void Record(const RecordStore& store, UndoStep step);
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
};

}  // namespace tirview::detail
