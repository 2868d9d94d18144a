/*
 * Asks for a line number in a modal dialog and moves the caret to that line. GoToLine works out
 * the highest number and the one to start with; the dialog runs ReadLineNumber on each change of
 * its field, again on accept and once more to read the result. Users count lines from 1 and the
 * document from 0, and GoToLine converts between the two.
 */
#include "window/GoToLine.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "shared/WindowLook.h"
#include "text/TextArea.h"

namespace tirview::ui {
namespace {

// Enough for any line number a document can have; longer digits are not one.
constexpr qsizetype kMaxDigits = 18;

class GoToLineDialog final : public QDialog {
 public:
  GoToLineDialog(std::int64_t last, std::int64_t current, QWidget* parent)
      : QDialog(parent), last_(last) {
    setObjectName("GoToLine");
    setWindowTitle(QStringLiteral("Перейти к строке"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Номер строки (1–%1):").arg(last), this);
    field_ = new QLineEdit(QString::number(current), this);
    field_->setObjectName("GoToLineNumber");
    field_->selectAll();
    label->setBuddy(field_);
    note_ = new QLabel(this);
    note_->setObjectName("GoToLineNote");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Named here rather than left to Qt's translation, which may be missing.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(note_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(field_, &QLineEdit::textChanged, this, &GoToLineDialog::Check);
    // textChanged reports only later changes, so the first state of OK and the note is set here,
    // once both exist.
    Check();
    FitCaption(this);
  }

  std::int64_t Line() const { return ReadLineNumber(field_->text(), last_).value_or(1); }

  void accept() override {
    // Enter with no line number in the field does nothing: the note says why.
    if (ReadLineNumber(field_->text(), last_)) QDialog::accept();
  }

 private:
  void Check() {
    const bool valid = ReadLineNumber(field_->text(), last_).has_value();
    ok_->setEnabled(valid);
    // An empty field turns OK off without a complaint.
    note_->setText(valid || field_->text().trimmed().isEmpty()
                       ? QString()
                       : QStringLiteral("Нет строки с таким номером"));
  }

  std::int64_t last_;
  QLineEdit* field_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace

std::int64_t NumberedLineCount(const TextDocument& document) {
  const std::int64_t lines = document.LineCount();
  // One line of text with a final break has two lines, the last empty, and counts as 1; an empty
  // text stays at 1.
  return lines > 1 && document.LineLength(lines - 1) == 0 ? lines - 1 : lines;
}

std::optional<std::int64_t> ReadLineNumber(const QString& text, std::int64_t last) {
  const QString digits = text.trimmed();
  // With at most 18 digits the number stays below 10^18, so the loop cannot overflow 64 bits;
  // leading zeros count towards the limit.
  if (digits.isEmpty() || digits.size() > kMaxDigits) return std::nullopt;
  std::int64_t number = 0;
  for (const QChar c : digits) {
    // QChar::isDigit would also take digits of other scripts, for which subtracting '0' gives a
    // wrong value.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    number = number * 10 + (c.unicode() - u'0');
  }
  if (number < 1 || number > last) return std::nullopt;
  return number;
}

void GoToLine(TextArea* area, QWidget* parent) {
  const std::int64_t last = NumberedLineCount(area->Document());
  // On the empty line after a final break the caret is past the last numbered line: with 3
  // numbered lines, min(4, 3) offers 3.
  const std::int64_t current = std::min(area->CaretState().position.line + 1, last);
  GoToLineDialog dialog(last, current, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  const TextPosition start{dialog.Line() - 1, 0};
  area->Select(start, start);
  area->ShowLineInMiddle(start.line);
  area->setFocus();
}

}  // namespace tirview::ui
