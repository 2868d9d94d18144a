#include "LineBuffer.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "tirview/core/text.h"

namespace tirview::ui {

void LineBuffer::Append(std::string_view utf8) {
  // Record lines are ASCII unless the regional names are not: Latin-1 is the cheap path.
  const auto size = static_cast<qsizetype>(utf8.size());
  if (IsAscii(utf8))
    pending_.append(QLatin1StringView(utf8.data(), size));
  else
    pending_.append(QString::fromUtf8(utf8.data(), size));
  pending_.append(QLatin1Char('\n'));
  ++pending_lines_;
}

void LineBuffer::Flush() {
  if (pending_.isEmpty()) return;
  QTextCursor cursor(edit_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(pending_);
  // Keeps the capacity: the next block is about as large.
  pending_.truncate(0);
  pending_lines_ = 0;
}

void LineBuffer::Clear() {
  pending_.clear();
  pending_lines_ = 0;
  edit_->clear();
}

}  // namespace tirview::ui
