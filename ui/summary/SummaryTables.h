#pragma once
// The summary's tables as the dialog shows them and as a spreadsheet takes them.

#include <QString>
#include <QStringList>
#include <vector>

#include "tirview/core/summary/call_summary.h"

namespace tirview::ui {

/// One table: a title, a header row and rows of cells, numbers as plain digits.
struct SummaryTable {
  QString name;  ///< the table widget's objectName
  QString title;
  QStringList header;
  std::vector<QStringList> rows;
};

/// The tables of `summary`, in the order they show: the totals, calls by day and by hour,
/// the top numbers and codes, and the loaded files (`file_names`, when more than one).
std::vector<SummaryTable> SummaryTables(const CallSummary& summary, const QStringList& file_names);

/// The tables as tab-separated text: a title line, a header row, the rows, an empty line
/// between tables; lines end in "\n".
QString TablesAsTabSeparated(const std::vector<SummaryTable>& tables);

/// "YYYY-MM-DD" of day `day` (days since 1899-12-30).
QString DayText(std::int64_t day);

}  // namespace tirview::ui
