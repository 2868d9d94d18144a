#include "window/FilterBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <utility>

#include "shared/EventHandover.h"
#include "text/TextArea.h"
#include "window/FilterPane.h"
#include "tirview/core/search/document_filter.h"

namespace tirview::ui {
namespace {

const QString kFiltering = QStringLiteral("Поиск…");

// Borrows the string's buffer: the view is good only while `text` lives and is not modified.
std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

FilterBar::FilterBar(TextArea* area, FilterPane* pane, QWidget* parent)
    : QWidget(parent), area_(area), pane_(pane) {
  setObjectName("FilterBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(QStringLiteral("Фильтр:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName("FilterText");
  field_->setAcceptDrops(false);
  label->setBuddy(field_);
  case_box_ = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
  case_box_->setObjectName("FilterCase");
  case_box_->setFocusPolicy(Qt::TabFocus);
  note_ = new QLabel(this);
  note_->setObjectName("FilterNote");
  auto* close = new QToolButton(this);
  close->setObjectName("FilterClose");
  close->setAutoRaise(true);
  close->setFocusPolicy(Qt::NoFocus);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  layout->addWidget(label);
  layout->addWidget(field_, 1);
  layout->addWidget(case_box_);
  layout->addWidget(note_, 1);
  layout->addWidget(close);

  connect(field_, &QLineEdit::returnPressed, this, &FilterBar::Run);
  connect(close, &QToolButton::clicked, this, &FilterBar::Close);
  connect(area_, &TextArea::textChanged, this, &FilterBar::TextChanged);
  connect(pane_, &FilterPane::closeRequested, this, &FilterBar::Close);
  connect(pane_, &FilterPane::linesChanged, this, &FilterBar::ShowSummary);
  // The pane shows the lines as the text area does, zoomed with it.
  connect(area_, &TextArea::zoomed, pane_, &FilterPane::SetFontPixels);
  connect(pane_, &FilterPane::lineChosen, this, [this](std::int64_t line) {
    const TextPosition start{line, 0};
    area_->Select(start, start);
  });
  hide();
  pane_->hide();
}

void FilterBar::Open() {
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void FilterBar::Close() {
  pane_->Filtered().Clear();
  hide();
  pane_->hide();
  note_->clear();
  area_->setFocus(Qt::OtherFocusReason);
}

void FilterBar::Run() { Apply({field_->text(), case_box_->isChecked()}); }

QString FilterBar::Note() const { return note_->text(); }

void FilterBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// One filter at a time: Enter during one makes it give way to the new text; an edit during
// one makes it start again, so what it shows fits the text.
void FilterBar::Apply(Needle needle) {
  // Entered from the event loop of a running filter. `needle` is dropped here; the loop below
  // reads the field and the box afresh.
  if (filtering_) {
    restart_pending_ = true;
    return;
  }
  filtering_ = true;
  while (isVisible() && !FilterOnce(needle)) {
    // Without a new Enter the same needle runs again, as after an edit.
    if (std::exchange(restart_pending_, false)) needle = {field_->text(), case_box_->isChecked()};
  }
  // Left set by a bar closed after Enter, the flag would abandon the next filter at its first
  // progress call.
  restart_pending_ = false;
  filtering_ = false;
}

// False when the filter was abandoned and should run again.
bool FilterBar::FilterOnce(const Needle& needle) {
  // During a load the text is not there yet; its end filters it again.
  if (area_->isHidden()) return true;
  FilteredLines& filtered = pane_->Filtered();
  if (needle.text.isEmpty()) {
    filtered.Clear();
    pane_->hide();
    note_->clear();
    return true;
  }
  const TextDocument& doc = area_->Document();
  const std::uint64_t revision = doc.Revision();
  bool abandoned = false;
  EventHandover handover;
  const FilterProgress progress = [&](std::int64_t) {
    if (!handover.Due()) return true;
    if (note_->text() != kFiltering) note_->setText(kFiltering);
    handover.HandOver();
    abandoned = restart_pending_ || !isVisible() || area_->isHidden() || doc.Revision() != revision;
    return !abandoned;
  };
  if (!filtered.Run(View(needle.text), needle.case_sensitive, progress)) return !isVisible();
  pane_->show();
  return true;
}

// Any other change of the text than added records: the pane is filtered again once the
// change is over.
void FilterBar::TextChanged() {
  const FilteredLines& filtered = pane_->Filtered();
  if (!filtered.IsActive() || filtering_ || rerun_queued_ || filtered.IsCurrent()) return;
  rerun_queued_ = true;
  QTimer::singleShot(0, this, [this] {
    rerun_queued_ = false;
    const FilteredLines& now = pane_->Filtered();
    if (now.IsActive() && !now.IsCurrent())
      Apply({QString::fromStdU16String(now.Query()), now.CaseSensitive()});
  });
}

// The lines as they fit the text; lines out of date keep the summary they had.
void FilterBar::ShowSummary() {
  const FilteredLines& filtered = pane_->Filtered();
  if (!filtered.IsActive() || !filtered.IsCurrent()) return;
  note_->setText(QString::fromStdString(
      FilterSummary(static_cast<std::int64_t>(filtered.Lines().size()), filtered.Duration())));
}

}  // namespace tirview::ui
