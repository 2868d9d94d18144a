// The find bar and Go to line, driven from the keyboard as a person would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <vector>

#include "window/FindBar.h"
#include "main_window_fixture.h"

namespace tirview::ui {
namespace {

using testing::ExpectedText;
using testing::MakeRecords;
using testing::MarkedText;
using testing::SetMarked;
using testing::WriteFile;

const QString kWrappedForward = QStringLiteral("Поиск продолжен с начала");
const QString kWrappedBackward = QStringLiteral("Поиск продолжен с конца");
const QString kNotFound = QStringLiteral("Не найдено");
const QString kFound;  // a match found on the way shows no note

class FindTest : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    bar = form->findChild<FindBar*>("FindBar");
    field = form->findChild<QLineEdit*>("FindText");
    case_box = form->findChild<QCheckBox*>("FindCase");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(case_box, nullptr);
    memo->setFocus();
  }

  // Ctrl+F in the text area, as a person opens the bar.
  void OpenBar() {
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(field->hasFocus());
  }

  QString Note() const { return form->findChild<QLabel*>("FindNote")->text(); }

  FindBar* bar = nullptr;
  QLineEdit* field = nullptr;
  QCheckBox* case_box = nullptr;
};

// How the search is asked for.
enum class Ask { kType, kEnter, kF3, kShiftF3 };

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
    SetMarked(*memo, QString::fromUtf16(c.before));
    field->setFocus();
    field->clear();
    case_box->setChecked(c.case_sensitive);
    const QString needle = QString::fromUtf16(c.needle);
    if (c.ask == Ask::kType) {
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

TEST_F(FindTest, TickingTheCaseBoxLooksAgainFromTheMatch) {
  SetMarked(*memo, QStringLiteral("|x Ab ab"));
  OpenBar();
  QTest::keyClicks(field, "ab");
  EXPECT_EQ(MarkedText(*memo), QStringLiteral("x [Ab| ab"));
  QTest::mouseClick(case_box, Qt::LeftButton, {}, QPoint(8, case_box->height() / 2));
  EXPECT_TRUE(case_box->isChecked());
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
  const QString number = line.section(QStringLiteral(" | "), 1, 1).trimmed();
  ASSERT_FALSE(number.isEmpty());
  memo->setFocus();
  OpenBar();
  QTest::keyClicks(field, number);
  QTest::keyClick(field, Qt::Key_Return);  // the typing found it already; Enter finds it again
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->SelectedText(), number);
  EXPECT_EQ(memo->CaretState().position.line, 2500);
  const std::int64_t first = memo->FirstVisibleLine();
  EXPECT_LE(first, 2500);
  EXPECT_TRUE(memo->viewport()->rect().contains(memo->CaretRect()));
  QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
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
    QTimer::singleShot(0, form.get(), [&] {
      ran = true;
      EXPECT_TRUE(bar->IsSearching());
      during();
    });
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(bar->IsSearching());
  }

  QString other_file;
};

TEST_F(LongFindTest, TypingDuringTheSearchLooksForTheNewText) {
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
    if (!form->isVisible()) form->show();
    QApplication::setActiveWindow(form.get());
    OpenBar();
    memo->Select({0, 0}, {0, 0});
    // The mark is found when the search is not ended.
    SearchWhile("QX", c.during);
    c.expect();
    EXPECT_NE(memo->SelectedText(), "QX");
    EXPECT_EQ(Note(), QString());
  }
}

TEST_F(FindTest, GoToLineAsksForANumberAndPutsTheCaretAtThatLinesStart) {
  Open(WriteFile(dir, "calls.buf", MakeRecords(1000)));
  memo->Select({41, 5}, {42, 1});
  struct Case {
    const char* name;
    int answer;  // 0: Отмена
    TextPosition caret;
  };
  const Case cases[] = {
      {"a line deep in the text", 700, {699, 0}},
      {"the first", 1, {0, 0}},
      {"the last (empty, after the final line break)", 1001, {1000, 0}},
      {"cancelled", 0, {1000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int current = static_cast<int>(memo->CaretState().position.line) + 1;
    bool asked = false;
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      asked = true;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Перейти к строке"));
      EXPECT_EQ(dialog->cancelButtonText(), QStringLiteral("Отмена"));
      EXPECT_EQ(dialog->intMinimum(), 1);
      EXPECT_EQ(dialog->intMaximum(), 1001);
      EXPECT_EQ(dialog->intValue(), current);
      if (c.answer == 0) return dialog->reject();
      // Typed over the offered number, as a person would.
      auto* spin = dialog->findChild<QSpinBox*>();
      ASSERT_NE(spin, nullptr);
      spin->selectAll();
      QTest::keyClicks(spin, QString::number(c.answer));
      QTest::keyClick(spin, Qt::Key_Return);
    });
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    // The window manager would make the window active again once the dialog is gone.
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(asked);
    EXPECT_EQ(memo->CaretState().position, c.caret);
    EXPECT_FALSE(memo->HasSelection());
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->CaretRect()));
  }
}

TEST_F(FindTest, FindAndGoToLineRestDuringALoad) {
  const QString path = WriteFile(dir, "calls.buf", MakeRecords(20));
  bool seen = false;
  QTimer::singleShot(0, form.get(), [&] {
    seen = true;
    EXPECT_FALSE(Command("EditFind1")->isEnabled());
    EXPECT_FALSE(Command("EditGoTo1")->isEnabled());
  });
  Open(path);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(Command("EditFind1")->isEnabled());
  EXPECT_TRUE(Command("EditGoTo1")->isEnabled());
}

}  // namespace
}  // namespace tirview::ui
