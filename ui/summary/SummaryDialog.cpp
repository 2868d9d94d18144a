/*
 * Shows a summary of the calls in the whole text, or in the filter's lines while a filter is
 * active and shown, as tables and two bar charts. Changes of the document or of the filtered lines
 * restart a short timer, whose end runs Refresh; that sums up while still handling events, and
 * only a finished result reaches Show, which fills the widgets. Clicks on bars and on most tables
 * go back through the source's open_filter. The flags summarizing_ and again_ keep runs from
 * nesting and make an outdated one start over.
 */
#include "summary/SummaryDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "shared/WindowLook.h"
#include "summary/BarChart.h"
#include "tirview/core/record/datetime_format.h"
#include "tirview/core/record/datetime_pattern.h"

namespace tirview::ui {
namespace {

// How long after a change the summary waits for more: a run of appended records or of typed
// keys is summed up once.
constexpr int kSettleMs = 150;

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// A chart in a strip that scrolls sideways when there are many days.
QScrollArea* ChartStrip(BarChart* chart, QWidget* parent) {
  auto* strip = new QScrollArea(parent);
  // The scroll area takes ownership of the chart, and as it does not resize it, the chart keeps
  // the size SetBars gives it.
  strip->setWidget(chart);
  strip->setWidgetResizable(false);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for the horizontal scroll bar is reserved from the start, so its appearance does not
  // cover the labels. The chart's height does not depend on its bars, so it can be measured while
  // still empty.
  strip->setMinimumHeight(chart->sizeHint().height() + strip->horizontalScrollBar()->sizeHint().height());
  return strip;
}

}  // namespace

// Builds the widgets empty and subscribes to the sources last; the figures come with Refresh. The
// document and the filtered lines must outlive the dialog, since its destructor still calls both.
SummaryDialog::SummaryDialog(SummarySource source, QWidget* parent)
    : QDialog(parent), source_(std::move(source)) {
  setObjectName("SummaryDialog");
  setWindowTitle(QStringLiteral("Сводка"));
  resize(ScaledToScreen(640), ScaledToScreen(600));
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* page = new QWidget(scroll);
  auto* layout = new QVBoxLayout(page);
  scroll->setWidget(page);

  scope_ = new QLabel(page);
  scope_->setObjectName("SummaryScope");
  layout->addWidget(scope_);
  AddTable(layout, QStringLiteral("SummaryTotals"), false);

  days_ = new BarChart(page);
  days_->setObjectName("SummaryDaysChart");
  layout->addWidget(Heading(QStringLiteral("Звонки по дням"), page));
  layout->addWidget(ChartStrip(days_, page));
  connect(days_, &BarChart::barClicked, this, [this](int index) {
    // Show makes the bars from summary_.days in the same order, so the bar's index is also the
    // day's.
    const auto& days = summary_.days;
    if (index < static_cast<int>(days.size()) && source_.open_filter)
      source_.open_filter(QString::fromStdString(
          DateTimeToText(static_cast<DateTime>(days[static_cast<std::size_t>(index)].day),
                         source_.settings())));
  });
  hours_ = new BarChart(page);
  hours_->setObjectName("SummaryHoursChart");
  layout->addWidget(Heading(QStringLiteral("Звонки по часам"), page));
  layout->addWidget(ChartStrip(hours_, page));
  connect(hours_, &BarChart::barClicked, this, [this](int hour) {
    // The hour as a start or an end shows it: a space, the hour, the time separator.
    const FormatSettings settings = source_.settings();
    // An hour is a fraction of a day here: 9 / 24.0 is 0.375. If the format makes that "09:00:00"
    // with ":" as separator, the text is cut after the first separator and the filter becomes "
    // 09:".
    const std::string time = FormatDateTime(settings.LongTimeFormat, hour / 24.0, settings);
    const std::size_t cut = time.find(settings.TimeSeparator);
    // An empty separator is tested apart because find would report it at position 0, and the cut
    // would then leave a single character of the time.
    if (source_.open_filter && !settings.TimeSeparator.empty() && cut != std::string::npos)
      source_.open_filter(QLatin1Char(' ') + QString::fromStdString(time.substr(0, cut + 1)));
  });

  // These names are the link to the results: Show looks up each table by its widget's object name.
  // The rows of the files table open no filter.
  for (const char* name : {"SummaryNumbersByCalls", "SummaryNumbersBySeconds",
                           "SummaryCodesByCalls", "SummaryCodesBySeconds", "SummaryFiles"})
    AddTable(layout, QLatin1String(name), QLatin1String(name) != QLatin1String("SummaryFiles"));
  layout->addStretch();

  pending_.setSingleShot(true);
  pending_.setInterval(kSettleMs);
  connect(&pending_, &QTimer::timeout, this, &SummaryDialog::Refresh);
  source_.document->Subscribe(this);
  source_.filtered->Subscribe(this);
}

SummaryDialog::~SummaryDialog() {
  source_.document->Unsubscribe(this);
  source_.filtered->Unsubscribe(this);
}

// Views over models of their own: the item widgets are left out of the Windows build's Qt.
QTableView* SummaryDialog::AddTable(QVBoxLayout* layout, const QString& name, bool opens_filter) {
  // The heading stays empty until Show finds it by the table's name plus "Title" and gives it the
  // text of the current result.
  auto* heading = Heading(QString(), layout->parentWidget());
  heading->setObjectName(name + QStringLiteral("Title"));
  layout->addWidget(heading);
  auto* table = new QTableView(layout->parentWidget());
  table->setObjectName(name);
  // A view does not own its model, so the table is made the model's parent and deletes it.
  // ShowTable relies on the model being of this type.
  table->setModel(new QStandardItemModel(table));
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(table);
  // The table would copy its current cell: Ctrl+C copies the whole summary instead.
  table->installEventFilter(this);
  if (opens_filter)
    connect(table, &QTableView::clicked, this,
            [this, table](const QModelIndex& index) { OpenFilterForRow(table, index.row()); });
  widgets_.push_back(table);
  return table;
}

// The first column's text serves as the filter's query; a row with an empty first cell opens
// nothing.
void SummaryDialog::OpenFilterForRow(QTableView* view, int row) {
  const QString key = view->model()->index(row, 0).data().toString();
  if (!key.isEmpty() && source_.open_filter) source_.open_filter(key);
}

void SummaryDialog::DocumentChanged(const DocumentChange&) { Schedule(); }

void SummaryDialog::FilteredLinesChanged(const FilteredChange&) { Schedule(); }

// Each change restarts the 150 ms, so changes at 0, 100 and 200 ms lead to one run at about 350
// ms. During a run again_ is set as well, which stops it at its next hand-over. While the dialog
// is hidden no timer is started.
void SummaryDialog::Schedule() {
  if (summarizing_) again_ = true;
  if (isVisible()) pending_.start();
}

// Summed up between hand-overs to the event loop; a change of the text meanwhile makes it
// start again, so that what it shows fits the text.
void SummaryDialog::Refresh() {
  // Handling events inside a run can let the timer or another caller in here again. The inner call
  // only leaves a mark, and the outer run gives up and starts the wait anew.
  if (summarizing_) {
    again_ = true;
    return;
  }
  // A direct call makes a waiting timer needless; the early returns below start it again when the
  // sources are not ready.
  pending_.stop();
  // A load adds lines at every hand-over: what it has read is summed up once it has ended.
  if (source_.loading && source_.loading()) return pending_.start();
  const FilteredLines& filtered = *source_.filtered;
  const bool of_filter = filtered.IsActive() && source_.filter_shown();
  // The filter's lines catch up with an edit by running again: the summary waits for that.
  if (of_filter && (!filtered.IsCurrent() || filtered.IsRunning())) return pending_.start();
  const TextDocument& document = *source_.document;
  const std::uint64_t revision = document.Revision();
  // The request points at the filter's own list of lines, not at a copy. A change of that list
  // during the run arrives as FilteredLinesChanged and sets again_, which ends the run.
  SummaryRequest request{of_filter ? &filtered.Lines() : nullptr, source_.settings(),
                         source_.file_starts()};
  summarizing_ = true;
  again_ = false;
  std::optional<CallSummary> summary;
  try {
    summary = SummarizeCalls(document, request, [this, &document, revision](std::int64_t) {
      QCoreApplication::processEvents();
      // again_ covers notices and nested calls, the revision any edit that moved the document on
      // since the run began.
      return !again_ && document.Revision() == revision;
    });
  } catch (...) {
    // Without this reset every later Refresh would take the run for unfinished and return at once.
    summarizing_ = false;
    throw;
  }
  summarizing_ = false;
  if (!summary) return pending_.start();
  // The former summary is replaced only by a complete one, so clicks during a run still match the
  // bars on show.
  summary_ = std::move(*summary);
  scope_->setText(of_filter ? QStringLiteral("Строки фильтра «%1»")
                                  .arg(QString::fromStdU16String(filtered.Query()))
                            : QStringLiteral("Весь текст"));
  Show();
  emit refreshed();
}

void SummaryDialog::Show() {
  tables_ = SummaryTables(summary_, source_.file_names());
  for (QTableView* widget : widgets_) {
    // A table missing from the result is hidden together with its heading, not shown empty.
    const auto table = std::find_if(tables_.begin(), tables_.end(), [widget](const SummaryTable& t) {
      return t.name == widget->objectName();
    });
    const bool shown = table != tables_.end();
    widget->setVisible(shown);
    if (auto* title = findChild<QLabel*>(widget->objectName() + QStringLiteral("Title"))) {
      title->setVisible(shown);
      if (shown) title->setText(table->title);
    }
    if (shown) ShowTable(widget, *table);
  }
  std::vector<BarChart::Bar> days;
  // The first five characters of the day's text are dropped to keep labels short, as the widest
  // one sets the width of every slot.
  for (const DayCalls& d : summary_.days) days.push_back({DayText(d.day).mid(5), d.calls});
  days_->SetBars(std::move(days));
  // One bar for each entry, in order and without gaps, since the click handler takes the bar's
  // index for the hour itself.
  std::vector<BarChart::Bar> hours;
  for (std::size_t h = 0; h < summary_.hours.size(); ++h)
    hours.push_back({QString::number(h), summary_.hours[h]});
  hours_->SetBars(std::move(hours));
}

void SummaryDialog::ShowTable(QTableView* view, const SummaryTable& table) {
  auto* model = static_cast<QStandardItemModel*>(view->model());
  // Clearing the model also drops its header and columns, so both are set again for each result.
  model->clear();
  model->setColumnCount(static_cast<int>(table.header.size()));
  model->setHorizontalHeaderLabels(table.header);
  model->setRowCount(static_cast<int>(table.rows.size()));
  // A row shorter than the header is allowed: value(c) gives an empty text past its end.
  for (int r = 0; r < static_cast<int>(table.rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(table.header.size()); ++c)
      model->setItem(r, c, new QStandardItem(table.rows[static_cast<std::size_t>(r)].value(c)));
  view->resizeColumnsToContents();
  view->resizeRowsToContents();
  // Every row in sight: the page scrolls, not each table.
  int height = view->horizontalHeader()->height() + 2 * view->frameWidth();
  // The heights are added up after the rows were fitted to their contents. A header of 25, a frame
  // of 1 and ten rows of 20 make 25 + 2 + 200 = 227 pixels.
  for (int r = 0; r < model->rowCount(); ++r) height += view->rowHeight(r);
  view->setFixedHeight(height);
}

void SummaryDialog::CopyAll() const { QGuiApplication::clipboard()->setText(TabSeparatedText()); }

// Ctrl+A takes in every table, and Ctrl+C copies them all: the summary is copied whole.
bool SummaryDialog::TakeKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    for (QTableView* view : widgets_) view->selectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    CopyAll();
  } else {
    // Other keys are left to the caller, so Esc still closes the dialog and the arrows still move
    // within a table.
    return false;
  }
  event->accept();
  return true;
}

void SummaryDialog::keyPressEvent(QKeyEvent* event) {
  if (!TakeKey(event)) QDialog::keyPressEvent(event);
}

bool SummaryDialog::eventFilter(QObject* watched, QEvent* event) {
  // The tables' key presses are caught before the tables see them; returning true keeps their own
  // copying from replacing the clipboard's text. Keys that reach the dialog itself come through
  // keyPressEvent.
  if (event->type() == QEvent::KeyPress && TakeKey(static_cast<QKeyEvent*>(event))) return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace tirview::ui
