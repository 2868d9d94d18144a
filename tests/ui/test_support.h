#pragma once
// Shared pieces of the GUI tests: answered dialogs, buffer files on disk, captured errors.

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "window/FileDialogs.h"
#include "tirview/core/document/document.h"

/// Shows a text in test failures as its UTF-8 characters rather than its code units.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace tirview {

/// Shows a position in test failures as (line,column).
inline void PrintTo(const TextPosition& p, std::ostream* os) {
  *os << "(" << p.line << "," << p.column << ")";
}

}  // namespace tirview

namespace tirview::ui {
class TextArea;
}

namespace tirview::ui::testing {

/// Replaces the whole text of `area` by `text` as one undoable edit, caret at the start.
void SetText(TextArea& area, const QString& text);

/// The whole text of `area`, lines separated by '\n'.
QString PlainText(const TextArea& area);

/// Gives `area` a marked text: the caret is '|' and, when something is selected, the
/// selection's other end is '['; neither sign occurs in the texts themselves.
void SetMarked(TextArea& area, QString marked);

/// The text of `area` with its caret and selection marked as SetMarked reads them.
QString MarkedText(const TextArea& area);

/// A file dialog answered by the test: each Execute takes the next answer (empty = cancel).
class ScriptedDialog final : public FileNameDialog {
 public:
  /// Queues an answer; `during` runs inside Execute, as if the dialog were open.
  void Answer(QString name, std::function<void()> during = {}) {
    answers_.push_back({std::move(name), std::move(during)});
  }
  /// Drops the answers not taken yet.
  void ClearAnswers() { answers_.clear(); }
  bool Execute(QWidget*) override {
    ++executed;
    if (answers_.empty()) return false;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    if (answer.during) answer.during();
    if (answer.name.isEmpty()) return false;
    SetFileName(answer.name);
    return true;
  }
  int executed = 0;

 private:
  struct Reply {
    QString name;
    std::function<void()> during;
  };
  std::deque<Reply> answers_;
};

/// One 44-byte record with the given digits (a '?' is the filler nibble) and stamps.
std::string MakeRecord(const std::string& code, const std::string& number, std::int32_t start,
                       std::int32_t end);

/// `count` varied records, one after another.
std::string MakeRecords(int count);

/// Writes `bytes` to `dir`/`name` and returns the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes);

/// Reads a whole file.
QByteArray ReadFile(const QString& path);

/// The lines the core makes of `bytes` under the pinned regional settings, each with "\n".
QString ExpectedText(const std::string& bytes);

/// Collects the texts the error display would show while it lives.
class CapturedErrors {
 public:
  CapturedErrors();
  ~CapturedErrors();
  std::vector<QString> texts;
};

}  // namespace tirview::ui::testing
