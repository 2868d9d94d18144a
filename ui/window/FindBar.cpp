#include "window/FindBar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

#include "text/TextArea.h"
#include "tirview/core/document_find.h"

namespace tirview::ui {
namespace {

const QString kWrappedForward = QStringLiteral("Поиск продолжен с начала");
const QString kWrappedBackward = QStringLiteral("Поиск продолжен с конца");
const QString kNotFound = QStringLiteral("Не найдено");
const QString kSearching = QStringLiteral("Поиск…");

// A search that calls back at all hands control to the event loop at once, then about this
// often, as a load does: the window repaints and takes typing without the search costing
// noticeably more.
constexpr qint64 kHandoverMs = 10;

QToolButton* MakeButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  // The focus stays in the field while the buttons are clicked.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

FindBar::FindBar(TextArea* area, QWidget* parent) : QWidget(parent), area_(area) {
  setObjectName("FindBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);

  auto* label = new QLabel(QStringLiteral("Найти:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName("FindText");
  // A file dropped here goes on to the window, which opens it.
  field_->setAcceptDrops(false);
  label->setBuddy(field_);

  QToolButton* previous = MakeButton(this, "FindPrevious");
  previous->setArrowType(Qt::UpArrow);
  QToolButton* next = MakeButton(this, "FindNext");
  next->setArrowType(Qt::DownArrow);
  case_box_ = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
  case_box_->setObjectName("FindCase");
  // A click on it leaves the focus in the field, for Enter and typing to go on.
  case_box_->setFocusPolicy(Qt::TabFocus);
  note_ = new QLabel(this);
  note_->setObjectName("FindNote");
  QToolButton* close = MakeButton(this, "FindClose");
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

  layout->addWidget(label);
  layout->addWidget(field_, 1);
  layout->addWidget(previous);
  layout->addWidget(next);
  layout->addWidget(case_box_);
  layout->addWidget(note_, 1);
  layout->addWidget(close);

  connect(field_, &QLineEdit::textEdited, this, [this] { Find(Step::kRefine); });
  connect(field_, &QLineEdit::returnPressed, this, &FindBar::FindNext);
  connect(case_box_, &QCheckBox::toggled, this, [this] { Find(Step::kRefine); });
  connect(next, &QToolButton::clicked, this, &FindBar::FindNext);
  connect(previous, &QToolButton::clicked, this, &FindBar::FindPrevious);
  connect(close, &QToolButton::clicked, this, &FindBar::Close);
  // On the text area, so they rest while it is hidden during a load.
  new QShortcut(QKeySequence(Qt::Key_F3), area_, this, &FindBar::FindNext, Qt::WindowShortcut);
  new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), area_, this, &FindBar::FindPrevious,
                Qt::WindowShortcut);
  hide();
}

void FindBar::Open() {
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void FindBar::Close() {
  hide();
  area_->setFocus(Qt::OtherFocusReason);
}

void FindBar::FindNext() {
  if (field_->text().isEmpty()) return Open();
  Find(Step::kNext);
}

void FindBar::FindPrevious() {
  if (field_->text().isEmpty()) return Open();
  Find(Step::kPrevious);
}

QString FindBar::Note() const { return note_->text(); }

void FindBar::SetNote(const QString& note) { note_->setText(note); }

void FindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// One search at a time. Enter or F3 during a search is answered by the running one; a change
// of the text or the case box makes it give way to a search for the new text.
void FindBar::Find(Step step) {
  if (searching_) {
    if (step == Step::kRefine) refine_pending_ = true;
    return;
  }
  searching_ = true;
  do {
    refine_pending_ = false;
    SearchOnce(step);
    step = Step::kRefine;
  } while (refine_pending_ && isVisible());
  searching_ = false;
}

void FindBar::SearchOnce(Step step) {
  const QString needle = field_->text();
  if (needle.isEmpty() || area_->isHidden()) return SetNote({});
  if (isHidden()) {
    show();
    // The text area gives up its room to the bar now, so the match is brought into the
    // view as it will be.
    if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->activate();
  }
  const TextDocument& doc = area_->Document();
  const Caret caret = area_->CaretState();
  const std::uint64_t revision = doc.Revision();
  const FindOptions options{step != Step::kPrevious, case_box_->isChecked()};
  const TextPosition from = step == Step::kNext ? caret.Selection().end : caret.Selection().begin;

  // Anything but painting and typing in the bar that happens while the events are handled
  // ends the search: an edit, a load, a click that moved the caret, the bar or the window
  // closed.
  bool abandoned = false;
  QElapsedTimer since_handover;  // invalid: the first call hands over at once
  const FindProgress progress = [&](std::int64_t) {
    if (since_handover.isValid() && since_handover.elapsed() < kHandoverMs) return true;
    if (Note() != kSearching) SetNote(kSearching);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    since_handover.start();
    abandoned = refine_pending_ || !isVisible() || area_->isHidden() ||
                doc.Revision() != revision || area_->CaretState() != caret;
    return !abandoned;
  };
  const std::optional<FindResult> found = FindText(doc, View(needle), from, options, progress);
  if (abandoned) return SetNote({});
  if (!found) return SetNote(kNotFound);
  area_->Select(found->range.begin, found->range.end);
  SetNote(!found->wrapped ? QString() : options.forward ? kWrappedForward : kWrappedBackward);
}

}  // namespace tirview::ui
