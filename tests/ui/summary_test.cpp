// The summary dialog: its copied tables against figures worked out from the records, the
// filter's lines, clicks that open the filter, keeping up with edits; and its bar charts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <map>

#include "main_window_fixture.h"
#include "summary/BarChart.h"
#include "summary/SummaryDialog.h"
#include "window/FilterPane.h"

namespace tirview::ui::testing {
namespace {

// Records of three numbers at known shown hours: stored stamps are 3 hours behind the lines.
struct Calls {
  std::string bytes;
  std::array<int, 24> hours{};
  std::map<std::string, std::pair<int, int>> numbers;  // calls and seconds
  void Add(const std::string& number, std::int32_t start, std::int32_t length) {
    bytes += MakeRecord("12345", number, start, start + length);
    ++numbers[number].first;
    numbers[number].second += length;
    ++hours[static_cast<std::size_t>(((start + 10800) % 86400 + 86400) % 86400 / 3600)];
  }
};

class SummaryTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    const std::int32_t day = 1'766'016'000;  // 2025-12-18 00:00:00 UTC
    for (int i = 0; i < 40; ++i) calls.Add(i % 3 == 0 ? "111" : "222", day + i * 3000 - 10800, 60 + i);
    Open(WriteFile(dir, "calls.buf", calls.bytes));
  }

  // Opens the summary by its key and waits for what it shows.
  SummaryDialog* OpenSummary() {
    QTest::keyClick(memo, Qt::Key_I, Qt::ControlModifier);
    SummaryDialog* dialog = form->Summary();
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  // The rows of table `title` in the copied text, header first.
  static QStringList Table(const QString& copied, const QString& title) {
    const QStringList lines = copied.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(title);
    if (at < 0) return {};
    QStringList rows;
    for (qsizetype i = at + 1; i < lines.size() && !lines[i].isEmpty(); ++i) rows.append(lines[i]);
    return rows;
  }

  Calls calls;
};

TEST_F(SummaryTest, CtrlACtrlCCopiesEveryTableAsTabSeparatedFigures) {
  SummaryDialog* dialog = OpenSummary();
  ASSERT_NE(dialog, nullptr);
  QGuiApplication::clipboard()->clear();
  auto* table = dialog->findChild<QTableView*>("SummaryNumbersByCalls");
  table->setFocus();
  QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QGuiApplication::clipboard()->text();
  QStringList hours = {QStringLiteral("Час\tЗвонков")};
  for (int h = 0; h < 24; ++h) hours.append(QStringLiteral("%1\t%2").arg(h).arg(calls.hours[h]));
  EXPECT_EQ(Table(copied, QStringLiteral("Звонки по часам")), hours);
  QStringList numbers = {QStringLiteral("Номер\tЗвонков\tДлительность, с")};
  for (const char* number : {"222", "111"}) {
    const auto [count, seconds] = calls.numbers[number];
    numbers.append(QStringLiteral("%1\t%2\t%3").arg(QLatin1String(number)).arg(count).arg(seconds));
  }
  EXPECT_EQ(Table(copied, QStringLiteral("Номера: больше всего звонков")), numbers);
  EXPECT_EQ(Table(copied, QStringLiteral("Итоги")).value(1), QStringLiteral("Звонков\t40"));
  EXPECT_EQ(Table(copied, QStringLiteral("Звонки по дням")),
            (QStringList{"День\tЗвонков", "2025-12-18\t29", "2025-12-19\t11"}));
}

TEST_F(SummaryTest, ItFollowsEditsAndTheFiltersLinesAndAClickOpensTheFilter) {
  SummaryDialog* dialog = OpenSummary();
  ASSERT_NE(dialog, nullptr);
  QSignalSpy refreshed(dialog, &SummaryDialog::refreshed);
  // An edit: the first line goes.
  memo->Document().Replace({{0, 0}, {1, 0}}, u"");
  ASSERT_TRUE(refreshed.wait(5000));
  EXPECT_EQ(dialog->Summary().calls, 39);

  // A click on the row of number 111 filters by it: the summary is of its lines then.
  auto* numbers = dialog->findChild<QTableView*>("SummaryNumbersByCalls");
  const QRect row = numbers->visualRect(numbers->model()->index(1, 0));
  QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(form->findChild<QLineEdit*>("FilterText")->text(), QStringLiteral("111"));
  while (dialog->Summary().calls == 39) ASSERT_TRUE(refreshed.wait(5000));
  EXPECT_EQ(dialog->Summary().calls, 13);
  EXPECT_EQ(dialog->findChild<QLabel*>("SummaryScope")->text(), QStringLiteral("Строки фильтра «111»"));

  // A click on a day's bar filters by the date as the lines show it.
  auto* days = dialog->findChild<BarChart*>("SummaryDaysChart");
  ASSERT_EQ(days->Bars().size(), 2u);
  QTest::mouseClick(days, Qt::LeftButton, {}, days->BarRect(1).center());
  const QString date = form->findChild<QLineEdit*>("FilterText")->text();
  EXPECT_TRUE(QString::fromStdU16String(memo->Document().Line(38)).contains(date)) << date.toStdString();
}

TEST(BarChartTest, EachFigureStandsAboveItsBarAndAClickTellsTheBar) {
  BarChart chart;
  chart.SetBars({{"0", 0}, {"1", 7}, {"2", 123456}, {"3", 1}});
  chart.resize(chart.sizeHint());
  QSignalSpy clicked(&chart, &BarChart::barClicked);
  const QFontMetrics metrics = chart.fontMetrics();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QRect bar = chart.BarRect(i);
    const QRect figure = chart.FigureRect(i);
    EXPECT_TRUE(chart.rect().contains(figure));
    EXPECT_LE(figure.bottom(), bar.top());
    EXPECT_GE(figure.width(), metrics.horizontalAdvance(QString::number(chart.Bars()[i].value)));
    EXPECT_EQ(chart.BarAt(QPoint(bar.center().x(), figure.center().y())), i);
  }
  // The tallest bar fills the room, a bar of one call still shows.
  EXPECT_GT(chart.BarRect(2).height(), 50 * chart.BarRect(1).height() / 7 - 1);
  EXPECT_GE(chart.BarRect(3).height(), 2);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.BarRect(3).center());
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked.front().front().toInt(), 3);
}

}  // namespace
}  // namespace tirview::ui::testing
