// The find bar and Go to line, driven from the keyboard as a person would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <ostream>
#include <vector>

#include "window/SearchBar.h"
#include "window/GoToLine.h"
#include "main_window_fixture.h"

namespace tirview::ui {
namespace {

using testing::ExpectedText;
using testing::MakeRecords;
using testing::MarkedText;
using testing::SetMarked;
using testing::WriteFile;

// Compared word for word with the bar's label. The two notes on going round differ, so a search
// that wraps in the wrong direction shows.
const QString kWrappedForward = QStringLiteral("Поиск продолжен с начала");
const QString kWrappedBackward = QStringLiteral("Поиск продолжен с конца");
const QString kNotFound = QStringLiteral("Не найдено");
const QString kFound;  // a match found on the way shows no note

// The widgets are looked up by object name and belong to the window, so the pointers hold for as
// long as `form` does.
class FindTest : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    bar = form->findChild<SearchBar*>("FindBar");
    field = form->findChild<QLineEdit*>("FindText");
    case_box = form->findChild<QCheckBox*>("FindCase");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(case_box, nullptr);
    // Ctrl+F is sent from the text area, and OpenBar then checks that the focus has moved on to
    // the field.
    memo->setFocus();
  }

  // Ctrl+F in the text area, as a person opens the bar.
  void OpenBar() {
    // An ASSERT in this helper ends the helper alone; the test that called it goes on.
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(field->hasFocus());
  }

  QString Note() const { return form->findChild<QLabel*>("FindNote")->text(); }

  SearchBar* bar = nullptr;
  QLineEdit* field = nullptr;
  QCheckBox* case_box = nullptr;
};

// How the search is asked for.
enum class Ask { kType, kEnter, kF3, kShiftF3 };

// Marked text carries the selection within the string: | is the caret and [ the other end. "[ab|"
// is ab selected forwards, "|ab[" the same selected backwards, and a | by itself is a caret
// without a selection.
struct FindCase {
  const char* name;
  const char16_t* before;  // marked text
  const char16_t* needle;
  Ask ask;
  bool case_sensitive;
  const char16_t* after;
  QString note;
};

TEST_F(FindTest, SelectsTheMatchNextOrPreviousAndSaysWhenItWentRound) {
  // Typing searches anew with each letter, starting at the match so far. In "12 123" the letters 1
  // and 2 match at column 0; with 3 that place no longer fits and the match moves to column 3. In
  // "abc" the d of "abd" fits nowhere, so the ab already found stays selected under the note.
  // Enter and F3 start past the current match instead.
  const FindCase cases[] = {
      {"typing finds after the caret", u"ab |xy ab xy", u"xy", Ask::kType, false, u"ab [xy| ab xy",
       kFound},
      {"typing grows the match in place", u"|12 123", u"123", Ask::kType, false, u"12 [123|",
       kFound},
      {"enter goes to the next match", u"[ab| ab ab", u"ab", Ask::kEnter, false, u"ab [ab| ab",
       kFound},
      {"f3 goes to the next match", u"ab [ab| ab", u"ab", Ask::kF3, false, u"ab ab [ab|", kFound},
      {"shift+f3 goes to the previous one", u"ab ab [ab|", u"ab", Ask::kShiftF3, false,
       u"ab [ab| ab", kFound},
      {"next match on a later line", u"one|\ntwo\none", u"one", Ask::kF3, false, u"one\ntwo\n[one|",
       kFound},
      {"round the end", u"ab\nab\n[ab|", u"ab", Ask::kEnter, false, u"[ab|\nab\nab",
       kWrappedForward},
      {"round the start", u"[ab| ab ab", u"ab", Ask::kShiftF3, false, u"ab ab [ab|",
       kWrappedBackward},
      {"the only match is the one selected", u"x [ab| y", u"ab", Ask::kF3, false, u"x [ab| y",
       kWrappedForward},
      {"no match leaves the selection", u"a[bc| abc", u"x", Ask::kEnter, false, u"a[bc| abc",
       kNotFound},
      {"no match leaves the caret", u"ab|c", u"xy", Ask::kType, false, u"ab|c", kNotFound},
      {"typing keeps the longest match found", u"|abc", u"abd", Ask::kType, false, u"[ab|c",
       kNotFound},
      {"letters of any case by default", u"|x Привет", u"пРИВЕТ", Ask::kEnter, false, u"x [Привет|",
       kFound},
      {"the case box: exact case only", u"|x Привет", u"пРИВЕТ", Ask::kEnter, true, u"|x Привет",
       kNotFound},
      {"the case box skips other cases", u"|ABC Abc abc", u"abc", Ask::kF3, true, u"ABC Abc [abc|",
       kFound},
  };
  OpenBar();
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The text and caret are replaced before the field is filled, so that the search starts from
    // the caret of this row and not from the last row's match.
    SetMarked(*memo, QString::fromUtf16(c.before));
    field->setFocus();
    field->clear();
    // Set while the field is empty: a change of the box looks again for the field's text, which
    // could move the selection before this row's key is pressed.
    case_box->setChecked(c.case_sensitive);
    const QString needle = QString::fromUtf16(c.needle);
    if (c.ask == Ask::kType) {
      // Key by key, since the typing rows depend on the match found for each shorter text on the
      // way.
      QTest::keyClicks(field, needle);
    } else {
      field->setText(needle);
      if (c.ask == Ask::kEnter) QTest::keyClick(field, Qt::Key_Return);
      if (c.ask == Ask::kF3) QTest::keyClick(field, Qt::Key_F3);
      if (c.ask == Ask::kShiftF3) QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    }
    EXPECT_EQ(MarkedText(*memo), QString::fromUtf16(c.after));
    EXPECT_EQ(Note(), c.note);
  }
}

TEST_F(FindTest, TheNoteThatTheSearchWentRoundStaysWhileTypingGrowsTheMatch) {
  SetMarked(*memo, QStringLiteral("abc\nab|"));
  OpenBar();
  QTest::keyClicks(field, "a");
  EXPECT_EQ(Note(), kWrappedForward);
  QTest::keyClicks(field, "bc");
  EXPECT_EQ(MarkedText(*memo), QStringLiteral("[abc|\nab"));
  EXPECT_EQ(Note(), kWrappedForward);
  // The match moves on without going round: the note goes.
  SetMarked(*memo, QStringLiteral("|x abc abcd"));
  field->clear();
  QTest::keyClicks(field, "abc");
  EXPECT_EQ(Note(), kFound);
  // The match at column 2 is followed by a space, so the fourth letter moves it to column 6,
  // without going round.
  QTest::keyClicks(field, "d");
  EXPECT_EQ(MarkedText(*memo), QStringLiteral("x abc [abcd|"));
  EXPECT_EQ(Note(), kFound);
}

TEST_F(FindTest, CtrlFTakesASelectionWithinOneLineIntoTheField) {
  struct Case {
    const char* name;
    const char16_t* marked;
    QString field;  // the field's text after Ctrl+F, which was "old"
  };
  const Case cases[] = {
      {"a selected word", u"x [Привет| y", QStringLiteral("Привет")},
      {"selected backwards", u"x |Привет[ y", QStringLiteral("Привет")},
      {"a selection over two lines", u"x [ab\nc| y", QStringLiteral("old")},
      {"no selection", u"x ab| y", QStringLiteral("old")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closed first, so that Ctrl+F opens the bar afresh for each row instead of meeting it already
    // open.
    bar->Close();
    field->setText(QStringLiteral("old"));
    SetMarked(*memo, QString::fromUtf16(c.marked));
    memo->setFocus();
    OpenBar();
    EXPECT_EQ(field->text(), c.field);
    // The field's whole text is selected, even when it is still "old", so that typing replaces it
    // at once.
    EXPECT_EQ(field->selectedText(), c.field);
  }
}

TEST_F(FindTest, TickingTheCaseBoxLooksAgainFromTheMatch) {
  SetMarked(*memo, QStringLiteral("|x Ab ab"));
  OpenBar();
  QTest::keyClicks(field, "ab");
  EXPECT_EQ(MarkedText(*memo), QStringLiteral("x [Ab| ab"));
  // Aims at the tick mark near the left edge: a check box answers clicks on its mark and caption,
  // and the widget may be wider than these.
  QTest::mouseClick(case_box, Qt::LeftButton, {}, QPoint(8, case_box->height() / 2));
  EXPECT_TRUE(case_box->isChecked());
  // "Ab" no longer fits once case counts, so the search moves on to the "ab" at column 5.
  EXPECT_EQ(MarkedText(*memo), QStringLiteral("x Ab [ab|"));
  EXPECT_TRUE(field->hasFocus());
  QTest::mouseClick(case_box, Qt::LeftButton, {}, QPoint(8, case_box->height() / 2));
  EXPECT_EQ(MarkedText(*memo), QStringLiteral("x Ab [ab|"));  // still a match, kept
}

TEST_F(FindTest, EscGivesTheFocusBackWithTheMatchSelectedForCopy) {
  const std::string bytes = MakeRecords(3000);
  Open(WriteFile(dir, "calls.buf", bytes));
  // A number from deep in the file.
  const QString line = ExpectedText(bytes).split('\n')[2500];
  // The second of the fields parted by " | ", without the spaces that pad it.
  const QString number = line.section(QStringLiteral(" | "), 1, 1).trimmed();
  // An empty number would make the rest of the test check nothing.
  ASSERT_FALSE(number.isEmpty());
  memo->setFocus();
  OpenBar();
  QTest::keyClicks(field, number);
  QTest::keyClick(field, Qt::Key_Return);  // the typing found it already; Enter finds it again
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->SelectedText(), number);
  // Lines count from 0 in the document as in the split list, so the two indexes agree.
  EXPECT_EQ(memo->CaretState().position.line, 2500);
  const std::int64_t first = memo->FirstVisibleLine();
  EXPECT_LE(first, 2500);
  EXPECT_TRUE(memo->viewport()->rect().contains(memo->CaretRect()));
  QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
  // Esc must leave the match selected, or Ctrl+C would have nothing to copy.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), number);
  // F3 goes on from the text area, the bar showing again for its note.
  QTest::keyClick(memo, Qt::Key_F3);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->SelectedText(), number);
}

TEST_F(FindTest, FindsInTextTheUserEditedAndInTheRecordsAroundIt) {
  const std::string bytes = MakeRecords(1000);
  Open(WriteFile(dir, "calls.buf", bytes));
  const QStringList lines = ExpectedText(bytes).split('\n');
  // Line 700 is split by typed text; the lines after it move down by one.
  memo->Select({700, 3}, {700, 3});
  memo->setFocus();
  QTest::keyClicks(memo, "QQ");
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "WW");
  struct Case {
    const char* name;
    QString needle;
    TextRange range;
  };
  const Case cases[] = {
      {"typed then loaded", "QQ", {{700, 3}, {700, 5}}},
      {"loaded then typed", lines[700].left(3) + "QQ", {{700, 0}, {700, 5}}},
      {"typed into the loaded rest", "WW" + lines[700].mid(3, 6), {{701, 0}, {701, 8}}},
      {"a record after the edit", lines[900], {{901, 0}, {901, lines[900].size()}}},
      {"a record before it", lines[10], {{10, 0}, {10, lines[10].size()}}},
  };
  OpenBar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the top, so that no row depends on where the one before it left the caret.
    memo->Select({0, 0}, {0, 0});
    field->setText(c.needle);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(memo->CaretState().Selection(), c.range);
    EXPECT_EQ(memo->SelectedText(), c.needle);
  }
}

// A search through many lines hands control to the event loop when it first calls back (well
// within 200,000 lines); what the user does meanwhile either goes on in the bar or ends it.
class LongFindTest : public FindTest {
 protected:
  static constexpr int kRecords = 200000;

  void SetUp() override {
    FindTest::SetUp();
    const std::string bytes = MakeRecords(kRecords);
    // Written ahead of time, so that the case which loads it during a search has only to open it.
    other_file = WriteFile(dir, "other.buf", MakeRecords(5));
    Open(WriteFile(dir, "calls.buf", bytes));
    // A mark on the very last line, looked for from the top.
    memo->Select(memo->Document().End(), memo->Document().End());
    memo->setFocus();
    QTest::keyClicks(memo, "QX");
    memo->Select({0, 0}, {0, 0});
    OpenBar();
  }

  // Looks for `needle` from the top, running `during` at the search's first hand-over.
  void SearchWhile(const QString& needle, std::function<void()> during) {
    field->setText(needle);
    bool ran = false;
    // The timer fires inside the keyClick below, when the running search first lets events
    // through, so the locals it captures are still alive. `ran` proves that the search did hand
    // over; a search that finished without doing so would leave these tests checking nothing.
    QTimer::singleShot(0, form.get(), [&] {
      ran = true;
      EXPECT_TRUE(bar->IsRunning());
      during();
    });
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(ran);
    // keyClick returns once the search has ended, so the callers can check the outcome straight
    // away.
    EXPECT_FALSE(bar->IsRunning());
  }

  QString other_file;
};

TEST_F(LongFindTest, TypingDuringTheSearchLooksForTheNewText) {
  // "QY" is nowhere in the text. Backspace leaves "Q" and the X makes it "QX", which stands on the
  // last line, so a selection there shows that the new text was looked for.
  SearchWhile("QY", [&] {
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "X");
  });
  EXPECT_EQ(memo->SelectedText(), "QX");
  EXPECT_EQ(memo->CaretState().position.line, kRecords);
  EXPECT_EQ(Note(), QString());
}

TEST_F(LongFindTest, EnterOrF3DuringTheSearchStartsNoSecondOne) {
  SearchWhile("QY", [&] {
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_F3);
    // The note of a search in progress: the two keys have neither ended it nor put another message
    // in its place.
    EXPECT_EQ(Note(), QStringLiteral("Поиск…"));
  });
  EXPECT_FALSE(memo->HasSelection());
  EXPECT_EQ(Note(), kNotFound);
}

TEST_F(LongFindTest, WhateverElseHappensDuringTheSearchEndsIt) {
  struct Case {
    const char* name;
    std::function<void()> during;
    std::function<void()> expect;
  };
  // The rows share one window and one text, so their order counts: the "e" typed by the first is
  // still there for those after it.
  const Case cases[] = {
      {"an edit",
       [&] {
         memo->setFocus();
         QTest::keyClicks(memo, "e");
       },
       [&] {
         EXPECT_EQ(memo->Document().Line(0).substr(0, 1), u"e");
         EXPECT_FALSE(memo->HasSelection());
       }},
      {"a click that moves the caret",
       [&] {
         // Sets the caret directly, which stands in for the mouse: what ends the search is the
         // caret's move.
         memo->Select({5, 2}, {5, 2});
       },
       [&] {
         EXPECT_EQ(memo->CaretState().position, (TextPosition{5, 2}));
       }},
      {"Esc in the bar", [&] { QTest::keyClick(field, Qt::Key_Escape); },
       [&] {
         EXPECT_TRUE(memo->hasFocus());
         EXPECT_FALSE(memo->HasSelection());
       }},
      {"the window closed", [&] { form->close(); },
       [&] {
         EXPECT_FALSE(form->isVisible());
         EXPECT_FALSE(memo->HasSelection());
       }},
      // Last: the mark is gone with the text it was in.
      {"a load of another file", [&] { Open(other_file); },
       [&] {
         EXPECT_EQ(LinesShown(), 5);
         EXPECT_FALSE(memo->HasSelection());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers = {SaveChoice::kDiscard};  // edits from an earlier case may be asked about
    // The row that closes the window leaves it hidden for the one after it.
    if (!form->isVisible()) form->show();
    // Focus and shortcuts need an active window, which a window just shown again may not be yet.
    QApplication::setActiveWindow(form.get());
    // Opened again in each row, since the Esc row closes the bar.
    OpenBar();
    memo->Select({0, 0}, {0, 0});
    // The mark is found when the search is not ended.
    SearchWhile("QX", c.during);
    c.expect();
    // "QX" is still in the text in all rows but the last, so its not being selected means that the
    // search stopped early. An ended search leaves no note either, not even that nothing was
    // found.
    EXPECT_NE(memo->SelectedText(), "QX");
    EXPECT_EQ(Note(), QString());
  }
}

TEST_F(FindTest, GoToLineAsksForANumberAndPutsTheCaretAtThatLinesStartInTheMiddle) {
  Open(WriteFile(dir, "calls.buf", MakeRecords(1000)));
  // Starts from a selection, so that the first row also shows the jump dropping it.
  memo->Select({41, 5}, {42, 1});
  struct Case {
    const char* name;
    const char* answer;  // nullptr: Отмена
    TextPosition caret;
    // The first row's -2 asks for the line to be in the middle of the view; a value from 0 up is
    // compared exactly.
    std::int64_t top;  // the line shown at the top afterwards; -1: the last page
  };
  // A person counts lines from 1 and TextPosition from 0, so "700" leads to {699, 0}. Near either
  // end the text cannot scroll far enough to centre the line. The cancelled row expects the caret
  // of the row before it and must stay after it.
  const Case cases[] = {
      {"a line deep in the text", "700", {699, 0}, -2},
      {"the first", "1", {0, 0}, 0},
      {"the last record's line", "1000", {999, 0}, -1},
      {"cancelled", nullptr, {999, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Worked out before the key is sent, because the dialog offers the line of the caret as it
    // opens: 700 once the first row has gone to {699, 0}.
    const QString current = QString::number(memo->CaretState().position.line + 1);
    bool asked = false;
    // Ctrl+G blocks in the modal dialog, so what is done in it is queued first.
    QTimer::singleShot(0, form.get(), [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      asked = true;
      EXPECT_EQ(dialog->objectName(), QStringLiteral("GoToLine"));
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Перейти к строке"));
      // The lines a user sees: 1000 records, not the empty line after the last break.
      EXPECT_NE(dialog->findChild<QLabel*>()->text().indexOf(QStringLiteral("1–1000")), -1);
      auto* number = dialog->findChild<QLineEdit*>("GoToLineNumber");
      ASSERT_NE(number, nullptr);
      EXPECT_EQ(number->text(), current);
      if (!c.answer) return QTest::keyClick(number, Qt::Key_Escape);
      // Typed over the offered number, as a person would.
      QTest::keyClicks(number, QString::fromLatin1(c.answer));
      QTest::keyClick(number, Qt::Key_Return);
    });
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    // The window manager would make the window active again once the dialog is gone.
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(asked);
    EXPECT_EQ(memo->CaretState().position, c.caret);
    EXPECT_FALSE(memo->HasSelection());
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->CaretRect()));
    const std::int64_t visible = memo->viewport()->height() / memo->CaretRect().height();
    if (c.top == -2) {
      // In the middle: as many lines above it in the view as below, to a line.
      const std::int64_t above = c.caret.line - memo->FirstVisibleLine();
      // With 21 lines in view and 10 above the caret's, 21 - 1 - 10 = 10 are below and the
      // difference is 0. Two are allowed for rounding.
      EXPECT_LE(std::abs(above - (visible - 1 - above)), 2) << above << " of " << visible;
    } else if (c.top == -1) {
      // The text has 1001 lines with the empty one at its end, so the last page starts at 1001
      // less the lines in view; one more is allowed for a line partly shown.
      EXPECT_GE(memo->FirstVisibleLine(), 1001 - visible - 1);
    } else {
      EXPECT_EQ(memo->FirstVisibleLine(), c.top);
    }
  }
}

TEST_F(FindTest, GoToLineRefusesWhatIsNotALineNumber) {
  Open(WriteFile(dir, "calls.buf", MakeRecords(300)));
  memo->Select({10, 0}, {10, 0});
  // 301 is just past the last of the 300 lines. Signs, an exponent, a decimal point and a space
  // between digits are refused as a whole and not read up to the first odd character.
  const char* refused[] = {"0", "301", "999999", "1e3", "-5", "+7", "12a", "1 2", "3.0"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    bool asked = false;
    QTimer::singleShot(0, form.get(), [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      asked = true;
      auto* number = dialog->findChild<QLineEdit*>("GoToLineNumber");
      // The typed text has to replace the number offered, not join it.
      number->selectAll();
      QTest::keyClicks(number, QString::fromLatin1(text));
      // The whole text stays as typed, nothing cut off or dropped.
      EXPECT_EQ(number->text(), QString::fromLatin1(text));
      QTest::keyClick(number, Qt::Key_Return);
      // Return must not close the dialog on a refused number; the note tells why, and OK is
      // disabled.
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_FALSE(dialog->findChild<QLabel*>("GoToLineNote")->text().isEmpty());
      EXPECT_FALSE(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
      // Ends the modal loop; without it the Ctrl+G below would not return.
      QTest::keyClick(number, Qt::Key_Escape);
    });
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(asked);
    EXPECT_EQ(memo->CaretState().position, (TextPosition{10, 0}));
  }
}

// `last` is the highest number allowed, and an empty `line` means that the text is refused.
struct NumberCase {
  const char* text;
  std::int64_t last;
  std::optional<std::int64_t> line;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << "\" of " << c.last; }

class ReadLineNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadLineNumberTest, TakesOnlyLineNumbersInRange) {
  const NumberCase& c = GetParam();
  // Decoded as UTF-8 because one row holds a digit outside ASCII.
  EXPECT_EQ(ReadLineNumber(QString::fromUtf8(c.text), c.last), c.line) << c.text;
}

// Spaces around the number and leading zeros are accepted. The Arabic digit three is refused
// although Unicode calls it a digit, so a check with QChar::isDigit alone would not do. The number
// of 22 digits overflows 64 bits and must be refused, not wrapped into the range, while
// 5,000,000,000 needs more than 32 bits and is valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineNumberTest,
    ::testing::Values(NumberCase{"1", 300, 1}, NumberCase{"300", 300, 300},
                      NumberCase{" 42 ", 300, 42}, NumberCase{"007", 300, 7},
                      NumberCase{"301", 300, std::nullopt}, NumberCase{"0", 300, std::nullopt},
                      NumberCase{"", 300, std::nullopt}, NumberCase{"  ", 300, std::nullopt},
                      NumberCase{"999999", 300, std::nullopt},
                      NumberCase{"1e3", 3000, std::nullopt}, NumberCase{"-5", 300, std::nullopt},
                      NumberCase{"+5", 300, std::nullopt}, NumberCase{"0x10", 300, std::nullopt},
                      NumberCase{"٣", 300, std::nullopt},
                      NumberCase{"9999999999999999999999", 300, std::nullopt},
                      NumberCase{"5000000000", 6000000000, 5000000000}));

struct CountCase {
  const char16_t* text;
  std::int64_t lines;
};

TEST(NumberedLineCount, LeavesOutTheEmptyLineAfterAFinalBreak) {
  // "a\n" holds two lines in the document but counts as 1, and "a\n\n" holds three but counts as
  // 2: just one empty line at the end is left out. An empty text still counts as 1, so there is a
  // line to go to.
  const CountCase cases[] = {{u"", 1}, {u"a", 1}, {u"a\n", 1}, {u"a\nb", 2}, {u"a\n\n", 2},
                             {u"\n", 1}};
  for (const CountCase& c : cases) {
    TextDocument doc;
    doc.Replace({}, c.text);
    EXPECT_EQ(NumberedLineCount(doc), c.lines) << QString::fromStdU16String(c.text).toStdString();
  }
}

TEST_F(FindTest, FindAndGoToLineRestDuringALoad) {
  const QString path = WriteFile(dir, "calls.buf", MakeRecords(20));
  bool seen = false;
  // Runs while Open is still loading, since the load lets events through. The two commands are off
  // at that moment and so cannot work on a text that is still changing.
  QTimer::singleShot(0, form.get(), [&] {
    seen = true;
    EXPECT_FALSE(Command("EditFind1")->isEnabled());
    EXPECT_FALSE(Command("EditGoTo1")->isEnabled());
  });
  Open(path);
  EXPECT_TRUE(seen);
  // Open returns after the load has ended, so the commands must be back without any further wait.
  EXPECT_TRUE(Command("EditFind1")->isEnabled());
  EXPECT_TRUE(Command("EditGoTo1")->isEnabled());
}

}  // namespace
}  // namespace tirview::ui
