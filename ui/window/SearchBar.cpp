#include "window/SearchBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "shared/WindowLook.h"
#include "text/TextArea.h"
#include "window/SearchMode.h"

namespace tirview::ui {
namespace {

// The names of the bar's parts in each mode, its caption and what a screen reader calls the
// bar and its close button.
struct Names {
  const char* bar;
  const char* caption;
  const char* field;
  const char* case_box;
  const char* note;
  const char* close;
  const char* spoken;
  const char* spoken_close;
};

constexpr Names kFindNames{"FindBar",  "Найти:",    "FindText", "FindCase",
                           "FindNote", "FindClose", "Поиск",    "Закрыть поиск"};
constexpr Names kFilterNames{"FilterBar",  "Фильтр:",     "FilterText", "FilterCase",
                             "FilterNote", "FilterClose", "Фильтр",     "Закрыть фильтр"};

// The field never narrows below this many characters; the case box goes first.
constexpr int kFieldMinChars = 14;

// A button of pictures only: a screen reader tells it by `spoken`.
QToolButton* MakeButton(QWidget* parent, const char* name, const char* spoken) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAccessibleName(QString::fromUtf8(spoken));
  button->setAutoRaise(true);
  // The focus stays in the field while the buttons are clicked.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

SearchBar::SearchBar(Mode mode, TextArea* area, FilterPane* pane, QWidget* parent)
    : QWidget(parent), area_(area) {
  const Names& names = mode == Mode::kFind ? kFindNames : kFilterNames;
  setObjectName(QLatin1String(names.bar));
  setAccessibleName(QString::fromUtf8(names.spoken));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);

  auto* label = new QLabel(QString::fromUtf8(names.caption), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QLatin1String(names.field));
  // A file dropped here goes on to the window, which opens it.
  field_->setAcceptDrops(false);
  field_->setMinimumWidth(field_->fontMetrics().averageCharWidth() * kFieldMinChars);
  label->setBuddy(field_);
  case_box_ = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
  case_box_->setObjectName(QLatin1String(names.case_box));
  // A click on it leaves the focus in the field, for Enter and typing to go on.
  case_box_->setFocusPolicy(Qt::TabFocus);
  // It never holds the window wider: below its width it is hidden (FitCaseBox).
  case_box_->setMinimumWidth(1);
  note_ = new QLabel(this);
  note_->setObjectName(QLatin1String(names.note));
  // The note shows whole where there is room and gives it up before the field does: it never
  // holds the window wider either.
  note_->setMinimumWidth(1);
  QToolButton* close = MakeButton(this, names.close, names.spoken_close);
  close->setIcon(CloseIcon());

  layout->addWidget(label);
  layout->addWidget(field_, 1);
  if (mode == Mode::kFind) {
    QToolButton* previous = MakeButton(this, "FindPrevious", "Найти предыдущее");
    previous->setArrowType(Qt::UpArrow);
    QToolButton* next = MakeButton(this, "FindNext", "Найти следующее");
    next->setArrowType(Qt::DownArrow);
    layout->addWidget(previous);
    layout->addWidget(next);
    connect(next, &QToolButton::clicked, this, &SearchBar::Next);
    connect(previous, &QToolButton::clicked, this, &SearchBar::Previous);
  }
  layout->addWidget(case_box_);
  layout->addWidget(note_, 1);
  layout->addWidget(close);

  mode_ = mode == Mode::kFind ? MakeFindMode(*this, *area_) : MakeFilterMode(*this, *area_, *pane);
  connect(field_, &QLineEdit::textEdited, this, [this] { mode_->Changed(); });
  connect(case_box_, &QCheckBox::toggled, this, [this] { mode_->Changed(); });
  connect(field_, &QLineEdit::returnPressed, this, &SearchBar::Next);
  connect(close, &QToolButton::clicked, this, &SearchBar::Close);
  hide();
}

SearchBar::~SearchBar() = default;

void SearchBar::Open() {
  mode_->Opening();
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void SearchBar::Close() {
  hide();
  mode_->Closed();
  area_->setFocus(Qt::OtherFocusReason);
}

void SearchBar::Next() { mode_->Next(); }

void SearchBar::Previous() { mode_->Previous(); }

QString SearchBar::Note() const { return note_->text(); }

bool SearchBar::IsRunning() const { return mode_->IsRunning(); }

QString SearchBar::Text() const { return field_->text(); }

void SearchBar::SetText(const QString& text) { field_->setText(text); }

bool SearchBar::CaseSensitive() const { return case_box_->isChecked(); }

void SearchBar::SetNote(const QString& note) { note_->setText(note); }

void SearchBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SearchBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitCaseBox();
}

void SearchBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitCaseBox();
}

// In a narrow window the case box goes before the field shrinks below its minimum.
void SearchBar::FitCaseBox() {
  const int spacing = layout()->spacing();
  const int others = layout()->minimumSize().width() -
                     (case_box_->isHidden() ? 0 : case_box_->minimumWidth() + spacing);
  const bool fits = width() >= others + case_box_->sizeHint().width() + spacing;
  if (fits == case_box_->isHidden()) case_box_->setVisible(fits);
}

}  // namespace tirview::ui
