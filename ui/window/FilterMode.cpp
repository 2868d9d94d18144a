// The search bar's filter mode: the lines that hold its text, listed in the filter's pane and
// summed up in the bar's note.
#include <QTimer>
#include <utility>

#include "shared/EventHandover.h"
#include "text/TextArea.h"
#include "tirview/core/search/document_filter.h"
#include "window/FilterPane.h"
#include "window/SearchBar.h"
#include "window/SearchMode.h"

namespace tirview::ui {
namespace {

const QString kFiltering = QStringLiteral("Поиск…");

class FilterMode final : public SearchMode {
 public:
  FilterMode(SearchBar& bar, TextArea& area, FilterPane& pane)
      : bar_(bar), area_(area), pane_(pane) {
    QObject::connect(&area_, &TextArea::textChanged, &bar_, [this] { TextChanged(); });
    QObject::connect(&pane_, &FilterPane::closeRequested, &bar_, &SearchBar::Close);
    QObject::connect(&pane_, &FilterPane::linesChanged, &bar_, [this] { ShowSummary(); });
    // The pane shows the lines as the text area does, zoomed with it.
    QObject::connect(&area_, &TextArea::zoomed, &pane_, &FilterPane::SetFontPixels);
    QObject::connect(&pane_, &FilterPane::lineChosen, &bar_, [this](std::int64_t line) {
      const TextPosition start{line, 0};
      area_.Select(start, start);
    });
    pane_.hide();
  }

  void Closed() override {
    pane_.Filtered().Clear();
    pane_.hide();
    bar_.SetNote({});
  }

  void Next() override { Apply({bar_.Text(), bar_.CaseSensitive()}); }

  bool IsRunning() const override { return filtering_; }

 private:
  // The text to keep lines by.
  struct Needle {
    QString text;
    bool case_sensitive;
  };

  void Apply(Needle needle);
  bool FilterOnce(const Needle& needle);
  void TextChanged();
  void ShowSummary();

  SearchBar& bar_;
  TextArea& area_;
  FilterPane& pane_;
  bool filtering_ = false;
  bool restart_pending_ = false;  // Enter during the filter: the new text wins
  bool rerun_queued_ = false;
};

// One filter at a time: Enter during one makes it give way to the new text; an edit during
// one makes it start again, so what it shows fits the text.
void FilterMode::Apply(Needle needle) {
  if (filtering_) {
    restart_pending_ = true;
    return;
  }
  filtering_ = true;
  while (bar_.isVisible() && !FilterOnce(needle)) {
    if (std::exchange(restart_pending_, false)) needle = {bar_.Text(), bar_.CaseSensitive()};
  }
  restart_pending_ = false;
  filtering_ = false;
}

// False when the filter was abandoned and should run again.
bool FilterMode::FilterOnce(const Needle& needle) {
  // During a load the text is not there yet; its end filters it again.
  if (area_.isHidden()) return true;
  FilteredLines& filtered = pane_.Filtered();
  if (needle.text.isEmpty()) {
    filtered.Clear();
    pane_.hide();
    bar_.SetNote({});
    return true;
  }
  const TextDocument& doc = area_.Document();
  const std::uint64_t revision = doc.Revision();
  EventHandover handover;
  const FilterProgress progress = [&](std::int64_t) {
    if (!handover.Due()) return true;
    if (bar_.Note() != kFiltering) bar_.SetNote(kFiltering);
    handover.HandOver();
    return !(restart_pending_ || !bar_.isVisible() || area_.isHidden() ||
             doc.Revision() != revision);
  };
  if (!filtered.Run(SearchText(needle.text), needle.case_sensitive, progress))
    return !bar_.isVisible();
  pane_.show();
  return true;
}

// Any other change of the text than added records: the pane is filtered again once the
// change is over.
void FilterMode::TextChanged() {
  const FilteredLines& filtered = pane_.Filtered();
  if (!filtered.IsActive() || filtering_ || rerun_queued_ || filtered.IsCurrent()) return;
  rerun_queued_ = true;
  QTimer::singleShot(0, &bar_, [this] {
    rerun_queued_ = false;
    const FilteredLines& now = pane_.Filtered();
    if (now.IsActive() && !now.IsCurrent())
      Apply({QString::fromStdU16String(now.Query()), now.CaseSensitive()});
  });
}

// The lines as they fit the text; lines out of date keep the summary they had.
void FilterMode::ShowSummary() {
  const FilteredLines& filtered = pane_.Filtered();
  if (!filtered.IsActive() || !filtered.IsCurrent()) return;
  bar_.SetNote(QString::fromStdString(
      FilterSummary(static_cast<std::int64_t>(filtered.Lines().size()), filtered.Duration())));
}

}  // namespace

std::unique_ptr<SearchMode> MakeFilterMode(SearchBar& bar, TextArea& area, FilterPane& pane) {
  return std::make_unique<FilterMode>(bar, area, pane);
}

}  // namespace tirview::ui
