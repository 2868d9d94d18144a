#pragma once
// Lines appended during a load, inserted into the text area in large blocks.

#include <QString>
#include <string_view>

class QPlainTextEdit;

namespace tirview::ui {

/// Collects lines and inserts them at the end of an editor's document on Flush(), so the
/// document sees a few large inserts instead of one per record.
class LineBuffer {
 public:
  /// Lines go to the end of `edit`'s document.
  explicit LineBuffer(QPlainTextEdit* edit) : edit_(edit) {}

  /// Queues `utf8` followed by a line break.
  void Append(std::string_view utf8);
  /// Inserts the queued lines into the document.
  void Flush();
  /// Drops queued lines and empties the document.
  void Clear();
  /// Number of lines queued.
  qsizetype PendingLines() const { return pending_lines_; }

 private:
  QPlainTextEdit* edit_;
  QString pending_;
  qsizetype pending_lines_ = 0;
};

}  // namespace tirview::ui
