#pragma once
// The summary dialog "Сводка": the figures, the charts by day and by hour, the top numbers and
// codes of the whole text or of the filter's lines, kept up with the text as it changes.

#include <QDialog>
#include <QTimer>
#include <functional>
#include <vector>

#include "summary/SummaryTables.h"
#include "tirview/core/document/document.h"
#include "tirview/core/search/filtered_lines.h"

class QLabel;
class QTableView;
class QVBoxLayout;

namespace tirview::ui {

class BarChart;

/// What the summary reads and what a click on it does, given by the main window.
struct SummarySource {
  TextDocument* document = nullptr;
  FilteredLines* filtered = nullptr;
  /// Whether the filter's lines are shown: the summary is of them then.
  std::function<bool()> filter_shown;
  /// The regional settings typed lines are read with.
  std::function<FormatSettings()> settings;
  /// The record count as each loaded file began, and the files' names.
  std::function<std::vector<std::uint64_t>()> file_starts;
  std::function<QStringList()> file_names;
  /// Opens the filter for a text the lines show.
  std::function<void(const QString&)> open_filter;
  /// Whether a load is running: the summary waits for its end.
  std::function<bool()> loading;
};

/// A window beside the main one; it sums up again shortly after each change of the text or
/// of the filter's lines, handing the event loop control meanwhile.
class SummaryDialog : public QDialog, private DocumentObserver, private FilteredLinesObserver {
  Q_OBJECT

 public:
  /// The summary of what `source` reads, kept up with the document and the filter's lines.
  SummaryDialog(SummarySource source, QWidget* parent);
  ~SummaryDialog() override;

  /// Sums up at once (a summary under way gives way to it).
  void Refresh();
  /// Whether a summary is under way.
  bool IsSummarizing() const { return summarizing_; }
  /// What the dialog shows.
  const CallSummary& Summary() const { return summary_; }
  /// Every table as Ctrl+C copies it.
  QString TabSeparatedText() const { return TablesAsTabSeparated(tables_); }
  /// Copies every table to the clipboard.
  void CopyAll() const;

 signals:
  /// A summary was shown.
  void refreshed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DocumentChanged(const DocumentChange& change) override;
  void FilteredLinesChanged(const FilteredChange& change) override;
  bool TakeKey(QKeyEvent* event);
  void Schedule();
  void Show();
  void ShowTable(QTableView* view, const SummaryTable& table);
  QTableView* AddTable(QVBoxLayout* layout, const QString& name, bool opens_filter);
  void OpenFilterForRow(QTableView* view, int row);

  SummarySource source_;
  CallSummary summary_;
  std::vector<SummaryTable> tables_;
  QTimer pending_;
  bool summarizing_ = false;
  bool again_ = false;  // a change came while summing up
  QLabel* scope_ = nullptr;
  BarChart* days_ = nullptr;
  BarChart* hours_ = nullptr;
  std::vector<QTableView*> widgets_;  // by the name of their table
};

}  // namespace tirview::ui
