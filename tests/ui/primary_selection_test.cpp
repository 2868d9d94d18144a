// The X11 habits of the text area: a selection is offered as the primary selection at once, a
// middle click pastes the primary selection where it is clicked, and pressing on a selection
// without moving is still a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <vector>

#include "text/PrimarySelection.h"
#include "text/TextArea.h"
#include "test_support.h"

namespace tirview::ui {
namespace {

// What the system's primary selection would hold: ours (made when asked) or another program's.
struct Board {
  // Called anew at each request, so it gives the text as it is then and not as it was when
  // offered. It is set together with `owned`, and may be called only while that is true.
  std::function<QString()> ours;
  bool owned = false;
  QString other;
  // Counts calls of Offer, not requests for the text.
  int offers = 0;
};

// The text area owns this object, while the test holds the same Board: through it the test sees
// what was offered and can play the other program.
class FakePrimary final : public PrimarySelection {
 public:
  explicit FakePrimary(std::shared_ptr<Board> board) : board_(std::move(board)) {}
  bool Supported() const override { return true; }
  bool Owned() const override { return board_->owned; }
  void Offer(std::function<QString()> text) override {
    board_->ours = std::move(text);
    board_->owned = true;
    ++board_->offers;
  }
  QString Text() const override { return board_->owned ? board_->ours() : board_->other; }

 private:
  std::shared_ptr<Board> board_;
};

class PrimarySelectionTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Replaced before anything is selected, so that no offer of the tests reaches the real system
    // selection.
    area.SetPrimarySelection(std::make_unique<FakePrimary>(board));
    area.resize(420, 220);
    area.show();
    // Key events and the caret depend on the focus, which a widget gets only in the active window.
    QApplication::setActiveWindow(&area);
    area.setFocus();
  }

  // Another program selects `text`: ours is no longer the primary selection.
  void OtherProgramSelects(const QString& text) {
    // `ours` stays set but is no longer read, since `owned` alone decides which text counts.
    board->owned = false;
    board->other = text;
  }

  // Finds the pixel of a text position by moving the caret there and reading its rectangle. Anchor
  // and position are then put back as they were, so a selection keeps its direction. It must be
  // called before a mouse press, as moving the caret would disturb a drag in progress.
  QPoint PointAt(std::int64_t line, std::int64_t column) {
    const Caret keep = area.CaretState();
    area.Select({line, column}, {line, column});
    const QPoint p = area.CaretRect().center() + QPoint(1, 0);
    area.Select(keep.anchor, keep.position);
    return p;
  }

  QString Primary() const { return board->owned ? board->ours() : board->other; }

  std::shared_ptr<Board> board = std::make_shared<Board>();
  TextArea area;
};

TEST_F(PrimarySelectionTest, WhatIsSelectedIsThePrimarySelectionAtOnce) {
  struct Case {
    const char* name;
    std::function<void(PrimarySelectionTest&)> select;
    QString primary;
  };
  const Case cases[] = {
      {"by Shift and the arrows",
       [](PrimarySelectionTest& t) {
         testing::SetMarked(t.area, QStringLiteral("|hello world"));
         // The selection changes five times here, from "h" to "hello", and still only one offer is
         // expected.
         for (int i = 0; i < 5; ++i) QTest::keyClick(&t.area, Qt::Key_Right, Qt::ShiftModifier);
       },
       QStringLiteral("hello")},
      {"by dragging the mouse",
       [](PrimarySelectionTest& t) {
         testing::SetMarked(t.area, QStringLiteral("|hello world"));
         // Columns 6 and 11 are the two ends of "world" in "hello world".
         const QPoint from = t.PointAt(0, 6);
         const QPoint to = t.PointAt(0, 11);
         QTest::mousePress(t.area.viewport(), Qt::LeftButton, {}, from);
         QTest::mouseMove(t.area.viewport(), to);
         QTest::mouseRelease(t.area.viewport(), Qt::LeftButton, {}, to);
       },
       QStringLiteral("world")},
      {"by a double click", [](PrimarySelectionTest& t) {
         testing::SetMarked(t.area, QStringLiteral("|hello world"));
         QTest::mouseDClick(t.area.viewport(), Qt::LeftButton, {}, t.PointAt(0, 8));
       },
       QStringLiteral("world")},
      {"by Select All", [](PrimarySelectionTest& t) {
         testing::SetMarked(t.area, QStringLiteral("|one\ntwo"));
         QTest::keyClick(&t.area, Qt::Key_A, Qt::ControlModifier);
       },
       QStringLiteral("one\ntwo")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ownership is taken away before each case; left over from the case before, it would let the
    // `owned` check pass with nothing offered.
    OtherProgramSelects(QStringLiteral("theirs"));
    board->offers = 0;
    c.select(*this);
    EXPECT_TRUE(board->owned);
    EXPECT_EQ(Primary(), c.primary);
    // Offered once, and the text made only when asked for, however the selection grew.
    EXPECT_EQ(board->offers, 1);
  }
}

TEST_F(PrimarySelectionTest, MovingTheCaretAloneOffersNothing) {
  testing::SetMarked(area, QStringLiteral("|hello"));
  OtherProgramSelects(QStringLiteral("theirs"));
  QTest::keyClick(&area, Qt::Key_Right);
  // PointAt also places the caret through Select, with an empty range, and that must offer nothing
  // either.
  QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, PointAt(0, 3));
  EXPECT_FALSE(board->owned);
  EXPECT_EQ(board->offers, 0);
}

TEST_F(PrimarySelectionTest, AMiddleClickPastesThePrimarySelectionWhereItIsClicked) {
  struct Case {
    const char* name;
    const char16_t* before;    // marked text
    const char16_t* theirs;    // another program's selection; nullptr: ours stays primary
    TextPosition click;
    const char16_t* after;
  };
  // In the second case the click at column 11 pastes "hello" at the end and the selected word
  // stays where it was, so the selection has to be read before the click replaces it. In the last
  // case nothing is pasted and the caret stays at column 2 although the click is at column 0.
  const Case cases[] = {
      {"another program's text", u"ab|c\ndef", u"XY", {1, 1}, u"abc\ndXY|ef"},
      {"our own selection", u"[hello| world", nullptr, {0, 11}, u"hello worldhello|"},
      {"a line break in it", u"abc|", u"1\r\n2", {0, 1}, u"a1\n2|bc"},
      {"nothing selected anywhere", u"ab|c", u"", {0, 0}, u"ab|c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SetMarked(area, QString::fromUtf16(c.before));
    // Comes after SetMarked, because marking a selection makes the primary selection ours. With
    // nullptr that is just what the case needs.
    if (c.theirs) OtherProgramSelects(QString::fromUtf16(c.theirs));
    QTest::mouseClick(area.viewport(), Qt::MiddleButton, {}, PointAt(c.click.line, c.click.column));
    EXPECT_EQ(testing::MarkedText(area), QString::fromUtf16(c.after));
  }
  // The paste is an edit of its own.
  testing::SetMarked(area, QStringLiteral("ab|"));
  OtherProgramSelects(QStringLiteral("XY"));
  // The caret is at column 2 and the click at column 1, so the text becomes "aXYb"; one Undo must
  // bring back "ab".
  QTest::mouseClick(area.viewport(), Qt::MiddleButton, {}, PointAt(0, 1));
  area.Undo();
  EXPECT_EQ(testing::PlainText(area), QStringLiteral("ab"));
}

TEST_F(PrimarySelectionTest, AClickOnTheSelectionWithoutMovingPlacesTheCaret) {
  testing::SetMarked(area, QStringLiteral("[hello world|"));
  const QPoint p = PointAt(0, 3);
  // A press inside a selection may be the start of a drag, so it cannot clear the selection yet.
  // Only a release at the same point shows that it was a click.
  QTest::mousePress(area.viewport(), Qt::LeftButton, {}, p);
  // Still selected while the button is down: it may yet be dragged out.
  EXPECT_TRUE(area.HasSelection());
  QTest::mouseRelease(area.viewport(), Qt::LeftButton, {}, p);
  EXPECT_EQ(testing::MarkedText(area), QStringLiteral("hel|lo world"));
}

TEST(LazyTextData, MakesItsTextOnlyWhenAskedFor) {
  int made = 0;
  const std::unique_ptr<QMimeData> data(MakeLazyTextData([&made] {
    ++made;
    return QStringLiteral("lines");
  }));
  // The text format has to be announced without making the text, or asking what the data holds
  // would already cost the work that is being put off.
  EXPECT_TRUE(data->hasText());
  EXPECT_EQ(made, 0);
  EXPECT_EQ(data->text(), QStringLiteral("lines"));
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace tirview::ui
