#include "window/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

#include "shared/EventHandover.h"
#include "shared/WindowLook.h"
#include "text/TextArea.h"
#include "tirview/core/search/document_find.h"

namespace tirview::ui {
namespace {

const QString kWrappedForward = QStringLiteral("Поиск продолжен с начала");
const QString kWrappedBackward = QStringLiteral("Поиск продолжен с конца");
const QString kNotFound = QStringLiteral("Не найдено");
const QString kSearching = QStringLiteral("Поиск…");

// The field never narrows below this many characters; the case box goes first.
constexpr int kFieldMinChars = 14;

// A selection taken into the field by Ctrl+F: a word or a few, not a page.
constexpr qsizetype kMaxTakenSelection = 200;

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
  // It never holds the window wider: below its width it is hidden (FitCaseBox).
  case_box_->setMinimumWidth(1);
  note_ = new QLabel(this);
  note_->setObjectName("FindNote");
  // The note gives up its room before the field does; it is short and read at a glance.
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  field_->setMinimumWidth(field_->fontMetrics().averageCharWidth() * kFieldMinChars);
  QToolButton* close = MakeButton(this, "FindClose");
  close->setIcon(CloseIcon());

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
  // A selection within one line is what the user means to look for, as editors have it.
  const TextRange selection = area_->CaretState().Selection();
  if (!selection.IsEmpty() && selection.begin.line == selection.end.line &&
      selection.end.column - selection.begin.column <= kMaxTakenSelection)
    field_->setText(area_->SelectedText());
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

void FindBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitCaseBox();
}

void FindBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitCaseBox();
}

// In a narrow window the case box goes before the field shrinks below its minimum.
void FindBar::FitCaseBox() {
  const int spacing = layout()->spacing();
  const int others = layout()->minimumSize().width() -
                     (case_box_->isHidden() ? 0 : case_box_->minimumWidth() + spacing);
  const bool fits = width() >= others + case_box_->sizeHint().width() + spacing;
  if (fits == case_box_->isHidden()) case_box_->setVisible(fits);
}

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
  if (needle.isEmpty() || area_->isHidden()) {
    wrap_.reset();
    return SetNote({});
  }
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
  // A search that calls back at all hands control to the event loop as a load does: the
  // window repaints and takes typing without the search costing noticeably more.
  EventHandover handover;
  const FindProgress progress = [&](std::int64_t) {
    if (!handover.Due()) return true;
    if (Note() != kSearching) SetNote(kSearching);
    handover.HandOver();
    abandoned = refine_pending_ || !isVisible() || area_->isHidden() ||
                doc.Revision() != revision || area_->CaretState() != caret;
    return !abandoned;
  };
  const std::optional<FindResult> found = FindText(doc, View(needle), from, options, progress);
  if (abandoned || !found) {
    wrap_.reset();
    return SetNote(abandoned ? QString() : kNotFound);
  }
  area_->Select(found->range.begin, found->range.end);
  // Typing on grows the match in place: the search that went round still went round, so its
  // note stays until the match moves.
  if (step == Step::kRefine && !found->wrapped && wrap_ && wrap_->at == found->range.begin)
    return SetNote(wrap_->note);
  const QString note =
      !found->wrapped ? QString() : options.forward ? kWrappedForward : kWrappedBackward;
  wrap_.reset();
  if (found->wrapped) wrap_ = Wrap{found->range.begin, note};
  SetNote(note);
}

}  // namespace tirview::ui
