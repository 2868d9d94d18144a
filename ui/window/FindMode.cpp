// The search bar's find mode: the matches of its text selected in the text area.
#include <QLayout>
#include <QShortcut>
#include <optional>

#include "shared/EventHandover.h"
#include "text/TextArea.h"
#include "tirview/core/search/document_find.h"
#include "window/SearchBar.h"
#include "window/SearchMode.h"

namespace tirview::ui {
namespace {

const QString kWrappedForward = QStringLiteral("Поиск продолжен с начала");
const QString kWrappedBackward = QStringLiteral("Поиск продолжен с конца");
const QString kNotFound = QStringLiteral("Не найдено");
const QString kSearching = QStringLiteral("Поиск…");

// A selection taken into the field by Ctrl+F: a word or a few, not a page.
constexpr qsizetype kMaxTakenSelection = 200;

class FindMode final : public SearchMode {
 public:
  FindMode(SearchBar& bar, TextArea& area) : bar_(bar), area_(area) {
    // On the text area, so they rest while it is hidden during a load.
    new QShortcut(
        QKeySequence(Qt::Key_F3), &area_, &bar_, [this] { Next(); }, Qt::WindowShortcut);
    new QShortcut(
        QKeySequence(Qt::SHIFT | Qt::Key_F3), &area_, &bar_, [this] { Previous(); },
        Qt::WindowShortcut);
  }

  // A selection within one line is what the user means to look for, as editors have it.
  void Opening() override {
    const TextRange selection = area_.CaretState().Selection();
    if (!selection.IsEmpty() && selection.begin.line == selection.end.line &&
        selection.end.column - selection.begin.column <= kMaxTakenSelection)
      bar_.SetText(area_.SelectedText());
  }

  void Next() override {
    if (bar_.Text().isEmpty()) return bar_.Open();
    Find(Step::kNext);
  }

  void Previous() override {
    if (bar_.Text().isEmpty()) return bar_.Open();
    Find(Step::kPrevious);
  }

  void Changed() override { Find(Step::kRefine); }

  bool IsRunning() const override { return searching_; }

 private:
  // What starts a search: the text or the case box changed, or the next or previous match is
  // asked for.
  enum class Step { kRefine, kNext, kPrevious };

  void Find(Step step);
  void SearchOnce(Step step);

  SearchBar& bar_;
  TextArea& area_;
  bool searching_ = false;
  bool refine_pending_ = false;  // the text or the case box changed during the search
  // The last search went round: where its match begins and what the bar said.
  struct Wrap {
    TextPosition at;
    QString note;
  };
  std::optional<Wrap> wrap_;
};

// One search at a time. Enter or F3 during a search is answered by the running one; a change
// of the text or the case box makes it give way to a search for the new text.
void FindMode::Find(Step step) {
  if (searching_) {
    if (step == Step::kRefine) refine_pending_ = true;
    return;
  }
  searching_ = true;
  do {
    refine_pending_ = false;
    SearchOnce(step);
    step = Step::kRefine;
  } while (refine_pending_ && bar_.isVisible());
  searching_ = false;
}

void FindMode::SearchOnce(Step step) {
  const QString needle = bar_.Text();
  if (needle.isEmpty() || area_.isHidden()) {
    wrap_.reset();
    return bar_.SetNote({});
  }
  if (bar_.isHidden()) {
    bar_.show();
    // The text area gives up its room to the bar now, so the match is brought into the
    // view as it will be.
    if (bar_.parentWidget() && bar_.parentWidget()->layout())
      bar_.parentWidget()->layout()->activate();
  }
  const TextDocument& doc = area_.Document();
  const Caret caret = area_.CaretState();
  const std::uint64_t revision = doc.Revision();
  const FindOptions options{step != Step::kPrevious, bar_.CaseSensitive()};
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
    if (bar_.Note() != kSearching) bar_.SetNote(kSearching);
    handover.HandOver();
    abandoned = refine_pending_ || !bar_.isVisible() || area_.isHidden() ||
                doc.Revision() != revision || area_.CaretState() != caret;
    return !abandoned;
  };
  const std::optional<FindResult> found =
      FindText(doc, SearchText(needle), from, options, progress);
  if (abandoned || !found) {
    wrap_.reset();
    return bar_.SetNote(abandoned ? QString() : kNotFound);
  }
  area_.Select(found->range.begin, found->range.end);
  // Typing on grows the match in place: the search that went round still went round, so its
  // note stays until the match moves.
  if (step == Step::kRefine && !found->wrapped && wrap_ && wrap_->at == found->range.begin)
    return bar_.SetNote(wrap_->note);
  const QString note = !found->wrapped   ? QString()
                       : options.forward ? kWrappedForward
                                         : kWrappedBackward;
  wrap_.reset();
  if (found->wrapped) wrap_ = Wrap{found->range.begin, note};
  bar_.SetNote(note);
}

}  // namespace

std::unique_ptr<SearchMode> MakeFindMode(SearchBar& bar, TextArea& area) {
  return std::make_unique<FindMode>(bar, area);
}

}  // namespace tirview::ui
