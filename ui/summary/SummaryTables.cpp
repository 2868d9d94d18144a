/*
 * Turns a finished CallSummary into tables of ready text, and those tables into one tab-separated
 * string. SummaryTables builds the list in display order from small helpers that format totals and
 * ranked keys, and adds a table of files only when several names are given. Nothing is counted or
 * sorted here: apart from the mean, the figures are taken from the summary as they stand.
 * TablesAsTabSeparated then needs only the finished tables, so copied text and shown tables hold
 * the same strings. The functions keep no state between calls.
 */
#include "summary/SummaryTables.h"

#include <QFileInfo>

#include "tirview/core/record/datetime_pattern.h"
#include "tirview/core/record/record.h"

namespace tirview::ui {
namespace {

// Dates as a spreadsheet reads them whatever its language: ISO order, a space, the time.
QString DateTimeText(std::int64_t seconds) {
  // Seconds become a fraction of a day on top of the epoch's day number: 129600 s is 1.5 days, so
  // noon of the day after the epoch.
  const CivilDateTime t = SplitDateTime(static_cast<DateTime>(kUnixEpochDay) +
                                        static_cast<DateTime>(seconds) / 86400.0);
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(t.year, 4, 10, QLatin1Char('0'))
      .arg(t.month, 2, 10, QLatin1Char('0'))
      .arg(t.day, 2, 10, QLatin1Char('0'))
      .arg(t.hour, 2, 10, QLatin1Char('0'))
      .arg(t.minute, 2, 10, QLatin1Char('0'))
      .arg(t.second, 2, 10, QLatin1Char('0'));
}

SummaryTable Totals(const CallSummary& s) {
  SummaryTable t{QStringLiteral("SummaryTotals"), QStringLiteral("Итоги"),
                 {QStringLiteral("Показатель"), QStringLiteral("Значение")}, {}};
  // The labels are plain char literals with Cyrillic text, hence fromUtf8; a Latin-1 conversion
  // would garble them.
  const auto row = [&t](const char* name, const QString& value) {
    t.rows.push_back({QString::fromUtf8(name), value});
  };
  row("Звонков", QString::number(s.calls));
  row("Общая длительность, с", QString::number(s.total_seconds));
  // The mean in whole seconds, rounded half away from zero: a plain number for a spreadsheet.
  const std::int64_t mean =
      s.calls == 0 ? 0
                   : (s.total_seconds >= 0 ? (2 * s.total_seconds + s.calls) / (2 * s.calls)
                                           : -((-2 * s.total_seconds + s.calls) / (2 * s.calls)));
  // With 2 calls, a total of 5 s gives (10 + 2) / 4 = 3, and -5 s gives -3: the negative branch
  // divides a positive number, since integer division truncates toward zero. No calls gives 0
  // instead of a division by zero.
  row("Средняя длительность, с", QString::number(mean));
  row("Самый долгий, с", QString::number(s.longest));
  // Without calls there is no start to show, so the cell stays empty but the row remains, keeping
  // the table's shape the same.
  row("Первое начало", s.calls == 0 ? QString() : DateTimeText(s.first_start));
  row("Последнее начало", s.calls == 0 ? QString() : DateTimeText(s.last_start));
  return t;
}

// Rows keep the order of `ranked`, so the caller's choice of list decides the ranking. `name` is
// read as Latin-1 and has to stay ASCII, while `title` and `key` may be Cyrillic.
SummaryTable Ranked(const char* name, const char* title, const char* key,
                    const std::vector<RankedKey>& ranked) {
  SummaryTable t{QLatin1String(name), QString::fromUtf8(title),
                 {QString::fromUtf8(key), QStringLiteral("Звонков"),
                  QStringLiteral("Длительность, с")},
                 {}};
  for (const RankedKey& r : ranked)
    t.rows.push_back({QString::fromStdString(r.key), QString::number(r.calls), QString::number(r.seconds)});
  return t;
}

}  // namespace

// Zero padding keeps the text in date order when sorted as text.
QString DayText(std::int64_t day) {
  const CivilDateTime t = SplitDateTime(static_cast<DateTime>(day));
  return QStringLiteral("%1-%2-%3")
      .arg(t.year, 4, 10, QLatin1Char('0'))
      .arg(t.month, 2, 10, QLatin1Char('0'))
      .arg(t.day, 2, 10, QLatin1Char('0'));
}

std::vector<SummaryTable> SummaryTables(const CallSummary& s, const QStringList& file_names) {
  std::vector<SummaryTable> tables;
  tables.push_back(Totals(s));
  SummaryTable days{QStringLiteral("SummaryDays"), QStringLiteral("Звонки по дням"),
                    {QStringLiteral("День"), QStringLiteral("Звонков")}, {}};
  for (const DayCalls& d : s.days) days.rows.push_back({DayText(d.day), QString::number(d.calls)});
  tables.push_back(std::move(days));
  SummaryTable hours{QStringLiteral("SummaryHours"), QStringLiteral("Звонки по часам"),
                     {QStringLiteral("Час"), QStringLiteral("Звонков")}, {}};
  // The index is the hour itself, so an hour without calls still gets its row, with 0.
  for (std::size_t h = 0; h < s.hours.size(); ++h)
    hours.rows.push_back({QString::number(h), QString::number(s.hours[h])});
  tables.push_back(std::move(hours));
  tables.push_back(Ranked("SummaryNumbersByCalls", "Номера: больше всего звонков", "Номер",
                          s.numbers_by_calls));
  tables.push_back(Ranked("SummaryNumbersBySeconds", "Номера: наибольшая длительность", "Номер",
                          s.numbers_by_seconds));
  tables.push_back(Ranked("SummaryCodesByCalls", "Коды: больше всего звонков", "Код",
                          s.codes_by_calls));
  tables.push_back(Ranked("SummaryCodesBySeconds", "Коды: наибольшая длительность", "Код",
                          s.codes_by_seconds));
  if (file_names.size() > 1) {
    SummaryTable files{QStringLiteral("SummaryFiles"), QStringLiteral("Файлы"),
                       {QStringLiteral("Файл"), QStringLiteral("Звонков")}, {}};
    for (qsizetype f = 0; f < file_names.size(); ++f) {
      // Names and counts are paired by position. The counts may be fewer than the names: with 3
      // names and 2 counts the third file shows 0 rather than reading past the end.
      const std::int64_t calls =
          f < static_cast<qsizetype>(s.file_calls.size()) ? s.file_calls[static_cast<std::size_t>(f)] : 0;
      files.rows.push_back({QFileInfo(file_names[f]).fileName(), QString::number(calls)});
    }
    // Typed lines belong to no file, so their calls get a row of their own, and only when there
    // are some.
    if (s.typed_calls > 0)
      files.rows.push_back({QStringLiteral("(набранные строки)"), QString::number(s.typed_calls)});
    tables.push_back(std::move(files));
  }
  return tables;
}

QString TablesAsTabSeparated(const std::vector<SummaryTable>& tables) {
  QString text;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const SummaryTable& t = tables[i];
    // The empty line goes before each table but the first, so the text doesn't end in one; no
    // tables give an empty string.
    if (i > 0) text += QLatin1Char('\n');
    text += t.title + QLatin1Char('\n');
    text += t.header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList& row : t.rows) text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

}  // namespace tirview::ui
