// The filter bar and its pane of kept lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "main_window_fixture.h"
#include "window/SearchBar.h"
#include "window/FilterPane.h"
#include "tirview/core/search/document_filter.h"

namespace tirview::ui::testing {
namespace {

// The literal counts below hang on this number: every third record holds 8123456, so 30 records
// give 10 lines. Changing it means changing those counts and the expected duration too.
constexpr int kRecords = 30;

// Filter drives the real bar by its widgets, while Expect works out the answer with a plain loop
// over the document, so the pane is checked against a second way of finding the lines. The wording
// of the note is not independent: both sides get it from FilterSummary.
class FilterTest : public MainWindowTest {
 protected:
  // The base class has to go first, as it makes the window and the folder used here. A failed
  // ASSERT in SetUp keeps the test's body from running, so the tests may use `bar` and `pane`
  // without checking them.
  void SetUp() override {
    MainWindowTest::SetUp();
    path = WriteFile(dir, QStringLiteral("calls.buf"), MakeRecords(kRecords));
    Open(path);
    bar = form->findChild<SearchBar*>("FilterBar");
    pane = form->findChild<FilterPane*>("FilterPane");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(pane, nullptr);
  }

  // Opens the bar from its command and filters by `text`.
  void Filter(const QString& text, bool case_sensitive = false) {
    // The box and the text are both in place before Return is pressed, so one filter run sees the
    // two settings together.
    Command("EditFilter1")->trigger();
    form->findChild<QCheckBox*>("FilterCase")->setChecked(case_sensitive);
    auto* field = form->findChild<QLineEdit*>("FilterText");
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  // What the pane should show: the lines holding `text`, their count and duration.
  struct Expected {
    std::vector<std::int64_t> lines;
    QString note;
  };
  // Reads the document as it is at the call, so after an edit or a load it has to be called again;
  // a result kept from before would describe the old text.
  Expected Expect(const QString& text, bool case_sensitive) const {
    Expected e;
    std::int64_t duration = 0;
    const TextDocument& doc = memo->Document();
    for (std::int64_t i = 0; i < doc.LineCount(); ++i) {
      const std::u16string line = doc.Line(i);
      const QString q = QString::fromStdU16String(line);
      if (!q.contains(text, case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)) continue;
      e.lines.push_back(i);
      // A line without a duration, such as typed prose, is still kept and counted but adds nothing
      // to the sum.
      duration += LineDuration(line).value_or(0);
    }
    e.note = QString::fromStdString(FilterSummary(static_cast<std::int64_t>(e.lines.size()), duration));
    return e;
  }

  QString path;
  SearchBar* bar = nullptr;
  FilterPane* pane = nullptr;
};

TEST_F(FilterTest, KeepsTheLinesThatHoldTheTextWithTheirCountAndDuration) {
  // Typed lines after the records: one shaped like a record line, one not.
  memo->Select(memo->Document().End(), memo->Document().End());
  // The typed lines set the floors of the name cases: "иванов" in either case is in the second and
  // third, "Иванов" in exact case in the second alone.
  QGuiApplication::clipboard()->setText(
      QStringLiteral("49512 | typed | a | b | 100\nпозвонить 49512 Иванову\nИВАНОВ\n"));
  memo->Paste();
  struct Case {
    const char* name;
    QString text;
    bool case_sensitive;
    std::size_t at_least;  // a floor, so a case that keeps nothing by mistake shows
  };
  const Case cases[] = {
      {"a code: record lines and typed ones", QStringLiteral("49512"), false, 20},
      {"a number", QStringLiteral("1007919"), false, 1},
      {"either case", QStringLiteral("иванов"), false, 2},
      {"case box", QStringLiteral("Иванов"), true, 1},
      {"nothing", QStringLiteral("no such"), false, 0},
  };
  for (const Case& c : cases) {
    Filter(c.text, c.case_sensitive);
    const Expected e = Expect(c.text, c.case_sensitive);
    EXPECT_EQ(pane->Lines(), e.lines) << c.name;
    EXPECT_GE(pane->Lines().size(), c.at_least) << c.name;
    EXPECT_EQ(bar->Note(), e.note) << c.name;
    EXPECT_TRUE(pane->isVisible()) << c.name;
  }
}

TEST_F(FilterTest, TheSumIsOfTheLastColumnOfRecordLines) {
  Filter(QStringLiteral("8123456"));
  // Records 0, 3, ... 27 have that code; record i lasts i % 600 seconds.
  std::int64_t seconds = 0;
  // The sum is 3 * (0 + 1 + ... + 9) = 135 seconds, or 2 min 15 s as the note has it. The records
  // used stay below 600, so i % 600 is i itself.
  for (int i = 0; i < kRecords; i += 3) seconds += i;
  EXPECT_EQ(bar->Note(), QStringLiteral("Строк: 10, длительность: 0 d 00:02:15"));
  EXPECT_EQ(seconds, 135);
}

TEST_F(FilterTest, AClickOrEnterPutsTheCaretAtTheLineInSight) {
  // A low window leaves few lines in sight, so that reaching the last kept line takes scrolling.
  form->resize(600, 300);
  memo->verticalScrollBar()->setValue(0);
  Filter(QStringLiteral("49512"));
  ASSERT_GE(pane->Lines().size(), 10u);
  pane->setFocus();
  // The last row in sight of the pane, then Enter on the one after it.
  const int row_height = QFontMetrics(pane->font()).height();
  // Aims at the middle of the fourth row: 4 pixels of margin, half a row, then three rows down.
  // With rows of 16 pixels that is 4 + 8 + 48 = 60, inside the row from 52 to 68, hence index 3
  // below.
  const QPoint at(pane->viewport()->width() / 2, 4 + row_height / 2 + 3 * row_height);
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, at);
  const std::int64_t clicked = pane->Lines()[3];
  EXPECT_EQ(memo->CaretState().position, (TextPosition{clicked, 0}));
  QTest::keyClick(pane, Qt::Key_End);
  QTest::keyClick(pane, Qt::Key_Return);
  const std::int64_t last = pane->Lines().back();
  EXPECT_EQ(memo->CaretState().position, (TextPosition{last, 0}));
  EXPECT_GE(last, memo->FirstVisibleLine());
  // The pane's row height serves for the text area as well, since both use one font size. The
  // division drops a row cut off at the bottom, so the line must be in sight as a whole.
  EXPECT_LT(last, memo->FirstVisibleLine() + memo->viewport()->height() / row_height);
}

TEST_F(FilterTest, CtrlAThenCtrlCCopiesThePaneLinesWithCrLf) {
  Filter(QStringLiteral("8123456"));
  pane->setFocus();
  QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
  QStringList lines;
  for (const std::int64_t line : pane->Lines())
    lines << QString::fromStdU16String(memo->Document().Line(line));
  // The break stands between lines and not after the last, which is why a single row copied below
  // is the bare line.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join(QStringLiteral("\r\n")));
  // One row picked: that line alone.
  QTest::keyClick(pane, Qt::Key_Home);
  QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.front());
}

TEST_F(FilterTest, SaveLinesWritesThePaneAsSaveAsWouldAndSaveAsTheText) {
  auto dialog = std::make_unique<ScriptedDialog>();
  // Taken before the move: the form owns the dialog from then on, and the test still has to script
  // its answer.
  ScriptedDialog* lines_dialog = dialog.get();
  form->SetLinesSaveDialog(std::move(dialog));
  Filter(QStringLiteral("8123456"));
  const QString saved = dir.filePath("lines.txt");
  lines_dialog->Answer(saved);
  form->findChild<QAction*>("FilterSave1")->trigger();
  // In a file the last line ends in CR LF too, unlike the copied text. toLatin1 turns characters
  // outside Latin-1 into question marks, so this comparison suits only lines without them.
  QByteArray expected;
  for (const std::int64_t line : pane->Lines())
    expected += QString::fromStdU16String(memo->Document().Line(line)).toLatin1() + "\r\n";
  EXPECT_EQ(ReadFile(saved), expected);
  const QString whole = dir.filePath("whole.txt");
  SaveAs(whole);
  // One break for each of the 30 records: Save As ignores the filter and writes the whole text.
  EXPECT_EQ(ReadFile(whole).count("\r\n"), kRecords);
}

TEST_F(FilterTest, ThePaneKeepsUpWithAnEdit) {
  Filter(QStringLiteral("8123456"));
  ASSERT_EQ(pane->Lines().size(), 10u);
  // The first line goes: every kept line moves up one, and record 0 is no longer there.
  memo->Select({0, 0}, {1, 0});
  QTest::keyClick(memo, Qt::Key_Delete);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->Lines().size() == 9u; }, 2000));
  EXPECT_EQ(pane->Lines(), Expect(QStringLiteral("8123456"), false).lines);
  QTest::keyClicks(memo, "8123456 typed");
  QTest::keyClick(memo, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->Lines().size() == 10u; }, 2000));
  EXPECT_EQ(pane->Lines().front(), 0);
  EXPECT_EQ(bar->Note(), Expect(QStringLiteral("8123456"), false).note);
}

TEST_F(FilterTest, EscClosesTheBarAndThePane) {
  Filter(QStringLiteral("49512"));
  ASSERT_TRUE(pane->isVisible());
  QTest::keyClick(form->findChild<QLineEdit*>("FilterText"), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(pane->isVisible());
  EXPECT_TRUE(memo->hasFocus());
  // The same again with the focus in the pane, since Esc has to work from there as well as from
  // the field.
  Filter(QStringLiteral("49512"));
  pane->setFocus();
  QTest::keyClick(pane, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(pane->isVisible());
}

TEST_F(FilterTest, ThePaneIsZoomedWithTheTextArea) {
  Filter(QStringLiteral("49512"));
  memo->ZoomIn();
  EXPECT_EQ(pane->font().pixelSize(), memo->font().pixelSize());
  memo->ZoomReset();
  EXPECT_EQ(pane->font().pixelSize(), memo->font().pixelSize());
}

TEST_F(FilterTest, TheCommandHasItsCaptionAndShortcut) {
  QAction* filter = Command("EditFilter1");
  EXPECT_EQ(filter->text(), QStringLiteral("Фильтр…"));
  EXPECT_EQ(filter->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  // The key goes to the text area, so the shortcut has to work from there and move the focus into
  // the field.
  QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(form->findChild<QLineEdit*>("FilterText")->hasFocus());
}

TEST_F(FilterTest, ANewLoadIsFilteredAgainOnceItEnds) {
  Filter(QStringLiteral("8123456"));
  // Twice the records, so that 20 kept lines cannot be mistaken for the 10 of the text before.
  const QString other = WriteFile(dir, QStringLiteral("more.buf"), MakeRecords(60));
  Open(other);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->Lines().size() == 20u; }, 2000));
  EXPECT_EQ(pane->Lines(), Expect(QStringLiteral("8123456"), false).lines);
}

// A file that cannot be opened leaves the text as it was, and the pane with it.
TEST_F(FilterTest, AFailedOpenKeepsThePaneAsTheTextIs) {
  Filter(QStringLiteral("8123456"));
  // A copy to compare with, made before the failed load could touch the pane.
  const std::vector<std::int64_t> kept = pane->Lines();
  const QString note = bar->Note();
  testing::CapturedErrors errors;
  Open(dir.filePath(QStringLiteral("missing.buf")));
  EXPECT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(pane->Lines(), kept);
  EXPECT_EQ(bar->Note(), note);
  EXPECT_TRUE(pane->isVisible());
}

// A filter long enough to hand over: Enter with another text during it ends it, and the pane
// shows the lines of the new text.
TEST_F(FilterTest, ANewEnterEndsTheRunningFilter) {
  Open(WriteFile(dir, QStringLiteral("large.buf"), MakeRecords(600'000)));
  auto* field = form->findChild<QLineEdit*>("FilterText");
  bool entered = false;
  AtEachHandover([&] {
    // Passes over hand-overs at which no filter runs. `entered` is set before the key is sent
    // because the filter started by that key hands over as well, and would otherwise be restarted
    // from within itself.
    if (!bar->IsRunning() || entered) return;
    entered = true;
    field->setText(QStringLiteral("8123456"));
    QTest::keyClick(field, Qt::Key_Return);
  });
  Filter(QStringLiteral("49512"));
  EXPECT_TRUE(entered);
  // A third of 600,000, the count for the second text, though the outer call asked for the first.
  EXPECT_EQ(pane->Lines().size(), 200'000u);
  EXPECT_TRUE(bar->Note().startsWith(QStringLiteral("Строк: 200 000, длительность: ")));
}

}  // namespace
}  // namespace tirview::ui::testing
