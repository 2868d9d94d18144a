// What a screen reader gets of the text area: its name, its lines, the caret and the selection
// as keys move them, and edits made through it. (What it is told of each change needs a reader
// listening: the desktop tier's AT-SPI client sees it.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <memory>

#include "test_support.h"
#include "text/TextArea.h"
#include "text/TextEditor.h"

namespace tirview::ui {
namespace {

class TextAreaAccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area = std::make_unique<TextArea>();
    area->setAccessibleName(QStringLiteral("Записи"));
    area->resize(420, 220);
    area->show();
    QApplication::setActiveWindow(area.get());
    area->setFocus();
    testing::SetText(*area, QStringLiteral("8123456    | 1 | a\n12345      | 2 | b\nпоследняя"));
    iface = QAccessible::queryAccessibleInterface(area.get());
    ASSERT_NE(iface, nullptr);
    text = iface->textInterface();
    ASSERT_NE(text, nullptr);
  }

  // The line a reader reads at the caret, as Orca asks for it.
  QString CaretLine() const {
    int start = 0;
    int end = 0;
    return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end);
  }

  std::unique_ptr<TextArea> area;
  QAccessibleInterface* iface = nullptr;
  QAccessibleTextInterface* text = nullptr;
};

TEST_F(TextAreaAccessibleTest, IsANamedEditableMultiLineText) {
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Записи"));
  EXPECT_TRUE(iface->state().editable);
  EXPECT_TRUE(iface->state().multiLine);
  EXPECT_TRUE(iface->state().focused);
  EXPECT_NE(iface->editableTextInterface(), nullptr);
  EXPECT_EQ(text->characterCount(), 19 + 19 + 9);
  EXPECT_EQ(text->text(19, 24), QStringLiteral("12345"));
}

// The reader follows the caret line by line and character by character; a line is told with
// its line break, the last one without.
TEST_F(TextAreaAccessibleTest, ReadsTheLineCharacterAndWordAtTheCaretAsKeysMoveIt) {
  EXPECT_EQ(CaretLine(), QStringLiteral("8123456    | 1 | a\n"));
  QTest::keyClick(area.get(), Qt::Key_Down);
  EXPECT_EQ(text->cursorPosition(), 19);
  EXPECT_EQ(CaretLine(), QStringLiteral("12345      | 2 | b\n"));
  QTest::keyClick(area.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(CaretLine(), QStringLiteral("последняя"));
  int start = 0;
  int end = 0;
  EXPECT_EQ(text->textBeforeOffset(text->cursorPosition(), QAccessible::LineBoundary, &start,
                                   &end),
            QStringLiteral("12345      | 2 | b\n"));
  EXPECT_EQ(start, 19);
  EXPECT_EQ(text->textAtOffset(2, QAccessible::CharBoundary, &start, &end), QStringLiteral("2"));
  EXPECT_EQ(text->textAtOffset(3, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("8123456"));
  EXPECT_EQ(text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("12345      | 2 | b\n"));
  // A reader's point and a character's rectangle meet: the second line's first character lies
  // under the first line's, and pointing at it finds it.
  const QRect first = text->characterRect(0);
  const QRect second = text->characterRect(19);
  EXPECT_EQ(second.left(), first.left());
  EXPECT_GE(second.top(), first.bottom());
  EXPECT_EQ(text->offsetAtPoint(second.center()), 19);
  EXPECT_EQ(text->offsetAtPoint(text->characterRect(22).center()), 22);
}

TEST_F(TextAreaAccessibleTest, TellsTheSelectionAndSetsIt) {
  QTest::keyClick(area.get(), Qt::Key_End, Qt::ShiftModifier);
  int start = -1;
  int end = -1;
  ASSERT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 18);
  text->setSelection(0, 19, 24);
  EXPECT_EQ(area->SelectedText(), QStringLiteral("12345"));
  text->setCursorPosition(40);
  EXPECT_EQ(text->selectionCount(), 0);
  EXPECT_EQ(area->CaretState().position, (TextPosition{2, 2}));
}

// Edits a reader makes go in as the user's own, one undo step each.
TEST_F(TextAreaAccessibleTest, TakesEditsMadeThroughIt) {
  QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
  editable->replaceText(0, 7, QStringLiteral("77"));
  EXPECT_EQ(testing::PlainText(*area).section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("77    | 1 | a"));
  editable->insertText(text->characterCount(), QStringLiteral("!"));
  editable->deleteText(0, 2);
  EXPECT_TRUE(testing::PlainText(*area).endsWith(QStringLiteral("последняя!")));
  QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(testing::PlainText(*area).startsWith(QStringLiteral("77    ")));
}

}  // namespace
}  // namespace tirview::ui

namespace tirview::ui {
namespace {

// What a screen reader is told of an edit: where, what went, what came; only while one listens.
TEST(TextEditorNotes, NoteEachEditWhileAsked) {
  TextEditor editor;
  editor.Insert(u"ab\ncd");
  EXPECT_FALSE(editor.TakeEditNote());
  editor.NoteEdits(true);
  editor.Select({0, 1}, {1, 1});
  editor.Insert(u"X");
  const std::optional<TextEditNote> replaced = editor.TakeEditNote();
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->offset, 1);
  EXPECT_EQ(replaced->removed, QStringLiteral("b\nc"));
  EXPECT_EQ(replaced->inserted, QStringLiteral("X"));
  EXPECT_FALSE(editor.TakeEditNote());
  editor.DeletePrevious();
  const std::optional<TextEditNote> erased = editor.TakeEditNote();
  ASSERT_TRUE(erased);
  EXPECT_EQ(erased->offset, 1);
  EXPECT_EQ(erased->removed, QStringLiteral("X"));
  EXPECT_TRUE(erased->inserted.isEmpty());
  editor.Undo();
  EXPECT_FALSE(editor.TakeEditNote());
}

}  // namespace
}  // namespace tirview::ui
