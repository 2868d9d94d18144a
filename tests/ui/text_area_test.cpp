// The text area on its own, driven by keys, the mouse and an input method as a person would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <vector>

#include "test_support.h"
#include "text/TextArea.h"
#include "tirview/core/record/record_line.h"

namespace tirview::ui {
namespace {

// Sends simulated events to one text area and compares its text, caret, selection, painting and
// scroll bars with what is expected. A fixture with a shown, focused area is built anew for each
// test, which sets its starting state by plain or marked text and then drives the area or changes
// its document. Pixel checks rest on the area's own caret rectangle and on the width of one
// character. Points on the screen come from moving the caret, so tests gather them before setting
// the caret they start from.
class TextAreaTest : public ::testing::Test {
 protected:
  // The area is shown and its window made active before it takes the focus, since key handling and
  // the active selection colour depend on both. The small size matters too: the tests with 200 and
  // 1000 lines need a view that cannot hold them.
  void SetUp() override {
    area.resize(420, 220);
    area.show();
    QApplication::setActiveWindow(&area);
    area.setFocus();
    // The clipboard belongs to the application and outlives the fixture, so text copied by one
    // test would otherwise still be there in the next.
    QGuiApplication::clipboard()->clear();
  }

  void SetText(const QString& text) { testing::SetText(area, text); }

  // The marks are "|" for the caret and "[" for the other end of a selection: "[ab|c" has its
  // anchor at 0 and its caret at 2, while "|cd[e" is selected backwards.
  void SetMarked(const QString& marked) { testing::SetMarked(area, marked); }
  QString MarkedText() const { return testing::MarkedText(area); }

  // The viewport point in the middle of the caret place before `column` of `line`.
  QPoint PointAt(std::int64_t line, std::int64_t column) {
    // Finding a point moves the caret and drops the selection, and may scroll. Points are
    // therefore good only while the view stays where it was, and callers set the caret again
    // afterwards. The extra pixel leans towards the character after the place.
    area.Select({line, column}, {line, column});
    return area.CaretRect().center() + QPoint(1, 0);
  }

  // Tests multiply this by a count of columns, which holds only with a font whose characters are
  // all equally wide.
  double Advance() const { return QFontMetricsF(area.font()).horizontalAdvance(QLatin1Char('x')); }

  // Mouse and wheel events go to the viewport, as Qt delivers them in a scroll area, and points
  // are in its coordinates; keys go to the area itself.
  QWidget* View() { return area.viewport(); }

  TextArea area;
};

struct KeyStroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct KeyCase {
  const char* name;
  const char16_t* before;  // marked text
  // Sent in order with no reset between them, so what one key leaves behind, such as a remembered
  // column, reaches the next.
  std::vector<KeyStroke> keys;
  const char16_t* after;
};

// Types `text` as a keyboard of its layout would: one key per character, the key code being
// the character's capital, as Qt reports keys of non-Latin layouts (QTest::keyClicks takes
// Latin-1 only).
void TypeOnKeyboard(QWidget* widget, const QString& text) {
  // Goes by UTF-16 unit, so a character outside the basic plane would arrive as two keys, each
  // with half a pair. Commas and spaces have no capital and keep their own code.
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()),
                        QString(c), Qt::NoModifier);
}

const QString kLines = QStringLiteral("alpha beta\ngamma  delta\n\nzeta");

TEST_F(TextAreaTest, KeysMoveTheCaretSelectAndEditAsAPlainTextEditorDoes) {
  const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
  const Qt::Key kRight = Qt::Key_Right;
  const Qt::Key kLeft = Qt::Key_Left;
  const Qt::Key kDown = Qt::Key_Down;
  const Qt::Key kUp = Qt::Key_Up;
  // Word moves skip spaces but stop at signs and at line breaks. In the case of the short lines
  // the caret goes from column 4 to 2, then to 0 on the empty line, and back to 4, so the wished
  // column has to be kept apart from the actual one. Surrogate pairs and letters with a combining
  // accent are two units each, yet count as one step for moving and deleting.
  const KeyCase cases[] = {
      {"right", u"|ab cd", {{kRight}}, u"a|b cd"},
      {"left from a line's start", u"ab\n|cd", {{kLeft}}, u"ab|\ncd"},
      {"right at the end stays", u"ab|", {{kRight}}, u"ab|"},
      {"ctrl+right to the next word", u"|ab cd", {{kRight, kCtrl}}, u"ab |cd"},
      {"ctrl+right past the last word", u"ab |cd", {{kRight, kCtrl}}, u"ab cd|"},
      {"ctrl+right from a line's end", u"ab|\ncd", {{kRight, kCtrl}}, u"ab\n|cd"},
      {"ctrl+right stops at signs", u"|15:00", {{kRight, kCtrl}}, u"15|:00"},
      {"ctrl+left over two spaces", u"ab  |cd", {{kLeft, kCtrl}}, u"|ab  cd"},
      {"ctrl+left inside a word", u"ab cd|e", {{kLeft, kCtrl}}, u"ab |cde"},
      {"ctrl+left from a line's start", u"ab\n|cd", {{kLeft, kCtrl}}, u"ab|\ncd"},
      {"shift+right twice", u"|abc", {{kRight, kShift}, {kRight, kShift}}, u"[ab|c"},
      {"ctrl+shift+right", u"|ab cd", {{kRight, kCtrl | kShift}}, u"[ab |cd"},
      {"right ends a selection at its end", u"|ab[c", {{kRight}}, u"ab|c"},
      {"left ends a selection at its start", u"[ab|c", {{kLeft}}, u"|abc"},
      {"home", u"ab\ncd|e", {{Qt::Key_Home}}, u"ab\n|cde"},
      {"end", u"ab\nc|de", {{Qt::Key_End}}, u"ab\ncde|"},
      {"shift+end", u"c|de", {{Qt::Key_End, kShift}}, u"c[de|"},
      {"shift+home", u"cd|e", {{Qt::Key_Home, kShift}}, u"|cd[e"},
      {"down keeps its column past a short line",
       u"abcd|e\nab\n\nabcdefg",
       {{kDown}, {kDown}, {kDown}},
       u"abcde\nab\n\nabcd|efg"},
      {"down and up come back",
       u"abcd|e\nab\nabcdef",
       {{kDown}, {kDown}, {kUp}, {kUp}},
       u"abcd|e\nab\nabcdef"},
      {"up on the first line stays", u"ab|c\nd", {{kUp}}, u"ab|c\nd"},
      {"shift+down", u"a|bc\ndef", {{kDown, kShift}}, u"a[bc\nd|ef"},
      {"page down to the last line", u"a|b\ncd\nef", {{Qt::Key_PageDown}}, u"ab\ncd\ne|f"},
      {"page up to the first line", u"ab\ncd\ne|f", {{Qt::Key_PageUp}}, u"a|b\ncd\nef"},
      {"ctrl+end", u"a|b\ncd", {{Qt::Key_End, kCtrl}}, u"ab\ncd|"},
      {"ctrl+home", u"ab\nc|d", {{Qt::Key_Home, kCtrl}}, u"|ab\ncd"},
      {"ctrl+shift+end", u"a|b\ncd", {{Qt::Key_End, kCtrl | kShift}}, u"a[b\ncd|"},
      {"ctrl+a", u"a|b\ncd", {{Qt::Key_A, kCtrl}}, u"[ab\ncd|"},
      {"backspace joins lines", u"ab\n|cd", {{Qt::Key_Backspace}}, u"ab|cd"},
      {"shift+backspace is backspace", u"ab|c", {{Qt::Key_Backspace, kShift}}, u"a|c"},
      {"backspace deletes a selection", u"[ab |cd", {{Qt::Key_Backspace}}, u"|cd"},
      {"del joins lines", u"ab|\ncd", {{Qt::Key_Delete}}, u"ab|cd"},
      {"del at the very end does nothing", u"ab|", {{Qt::Key_Delete}}, u"ab|"},
      {"ctrl+backspace deletes a word", u"ab cd|", {{Qt::Key_Backspace, kCtrl}}, u"ab |"},
      {"ctrl+del deletes to the next word", u"|ab  cd", {{Qt::Key_Delete, kCtrl}}, u"|cd"},
      {"enter breaks the line", u"ab| cd", {{Qt::Key_Return}}, u"ab\n| cd"},
      {"shift+enter breaks it the same way", u"ab| cd", {{Qt::Key_Return, kShift}}, u"ab\n| cd"},
      {"keypad enter", u"ab| cd", {{Qt::Key_Enter, Qt::KeypadModifier}}, u"ab\n| cd"},
      {"enter replaces a selection", u"ab[ |cd", {{Qt::Key_Return}}, u"ab\n|cd"},
      {"tab types a tab", u"|ab", {{Qt::Key_Tab}}, u"\t|ab"},
      {"right over a surrogate pair", u"a|😀b", {{kRight}}, u"a😀|b"},
      {"left over a surrogate pair", u"a😀|b", {{kLeft}}, u"a|😀b"},
      {"right over a letter with its accent", u"|е\u0301x", {{kRight}}, u"е\u0301|x"},
      {"backspace erases a whole pair", u"a😀|b", {{Qt::Key_Backspace}}, u"a|b"},
      {"del erases a letter with its accent", u"|е\u0301x", {{Qt::Key_Delete}}, u"|x"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetMarked(QString::fromUtf16(c.before));
    for (const KeyStroke& k : c.keys) QTest::keyClick(&area, k.key, k.modifiers);
    // One comparison covers the text, the caret and the direction of the selection, because the
    // marks are part of the string. A mismatch does not end the loop, so the remaining cases still
    // run.
    EXPECT_EQ(MarkedText(), QString::fromUtf16(c.after));
  }
}

TEST_F(TextAreaTest, TypesTextFromAnyLayoutAsOneUndoStep) {
  TypeOnKeyboard(&area, QStringLiteral("привет, мир"));
  EXPECT_EQ(testing::PlainText(area), QStringLiteral("привет, мир"));
  // Eleven units: six letters, the comma, the space and three letters more.
  EXPECT_EQ(area.CaretState().position, (TextPosition{0, 11}));
  // A single undo has to empty the area, so neither the comma nor the space may end a run of
  // typing.
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(testing::PlainText(area), QString());
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(testing::PlainText(area), QStringLiteral("привет, мир"));
}

// One key as a keyboard layout delivers it: the key code, the modifiers held, the text.
struct Chord {
  const char* name;
  // An int rather than Qt::Key, so that a letter's code with no name in the enum, such as 0x0411,
  // can be written in the table; Types() casts it.
  int key;
  Qt::KeyboardModifiers modifiers;
  const char16_t* text;
  bool types;        // whether the text area types `text`
  bool plain_types;  // whether QPlainTextEdit does
};

// Whether `widget` changes its text `text_of` reads when it gets `chord`.
template <typename Widget, typename TextOf>
bool Types(Widget& widget, const Chord& chord, TextOf text_of) {
  // Any change of the text counts as typing, a deletion too, and replacing a selection by the same
  // text would go unnoticed. The caller therefore starts with nothing selected.
  const QString before = text_of(widget);
  QTest::sendKeyEvent(QTest::Click, &widget, static_cast<Qt::Key>(chord.key),
                      QString::fromUtf16(chord.text), chord.modifiers);
  return text_of(widget) != before;
}

// The usual zoom keys and the like are commands: pressed with Ctrl, or with Alt as the menu's
// keys are on Windows, they never type, whatever the layout. X11 reports a key of a Cyrillic layout held with Ctrl under its Latin key code,
// the text being still the Cyrillic letter; Windows reports AltGr as Ctrl+Alt.
TEST_F(TextAreaTest, ChordsWithCtrlOrAltTypeNothingButAltGrTypes) {
  const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
  const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
  const Qt::KeyboardModifiers kPad = Qt::KeypadModifier;
  const Qt::KeyboardModifiers kNone = Qt::NoModifier;
  // Ctrl alone and Alt alone block typing, while the two together mean AltGr and type. The last
  // row is the exception: U+200C is typed although Ctrl and Shift are held. Where a row's two
  // flags differ, the text area departs from QPlainTextEdit on purpose; the second flag depends on
  // the Qt in use.
  const Chord chords[] = {
      {"ctrl+1", Qt::Key_1, kCtrl, u"1", false, false},
      {"ctrl+0", Qt::Key_0, kCtrl, u"0", false, false},
      {"ctrl+=", Qt::Key_Equal, kCtrl, u"=", false, false},
      {"ctrl+-", Qt::Key_Minus, kCtrl, u"-", false, false},
      {"ctrl+.", Qt::Key_Period, kCtrl, u".", false, false},
      {"ctrl+,", Qt::Key_Comma, kCtrl, u",", false, false},
      {"ctrl+shift+1", Qt::Key_Exclam, kCtrl | kShift, u"!", false, false},
      {"ctrl+shift+=", Qt::Key_Plus, kCtrl | kShift, u"+", false, false},
      {"ctrl+space", Qt::Key_Space, kCtrl, u" ", false, false},
      {"ctrl+a letter's control code", Qt::Key_B, kCtrl, u"\x02", false, false},
      // QPlainTextEdit types these: it leaves Ctrl to the keys off the keypad only.
      {"ctrl+keypad +", Qt::Key_Plus, kCtrl | kPad, u"+", false, true},
      {"ctrl+keypad -", Qt::Key_Minus, kCtrl | kPad, u"-", false, true},
      {"ctrl+keypad 0", Qt::Key_0, kCtrl | kPad, u"0", false, true},
      {"ctrl+shift+keypad +", Qt::Key_Plus, kCtrl | kShift | kPad, u"+", false, true},
      {"ctrl+б on x11", Qt::Key_Comma, kCtrl, u"б", false, false},
      {"ctrl+б by its letter", 0x0411, kCtrl, u"б", false, false},
      {"ctrl+shift+б", Qt::Key_Comma, kCtrl | kShift, u"Б", false, false},
      {"ctrl+ю", Qt::Key_Period, kCtrl, u"ю", false, false},
      {"ctrl+1 on the russian layout", Qt::Key_1, kCtrl, u"1", false, false},
      {"ctrl+shift+3 on the russian layout", Qt::Key_NumberSign, kCtrl | kShift, u"№", false,
       false},
      {"1", Qt::Key_1, kNone, u"1", true, true},
      {"shift+1", Qt::Key_Exclam, kShift, u"!", true, true},
      {"keypad +", Qt::Key_Plus, kPad, u"+", true, true},
      {"б", 0x0411, kNone, u"б", true, true},
      {"shift+б", 0x0411, kShift, u"Б", true, true},
      {"shift+3 on the russian layout", Qt::Key_NumberSign, kShift, u"№", true, true},
      {"altgr on windows", Qt::Key_At, kCtrl | kAlt, u"@", true, true},
      {"altgr+shift on windows", Qt::Key_Dollar, kCtrl | kAlt | kShift, u"$", true, true},
      {"altgr on x11", Qt::Key_At, Qt::GroupSwitchModifier, u"@", true, true},
      // QPlainTextEdit types these: a reach for the menu would change a record.
      {"alt+f", Qt::Key_F, kAlt, u"f", false, true},
      {"alt+shift+f", Qt::Key_F, kAlt | kShift, u"F", false, true},
      {"alt+ф", 0x0424, kAlt, u"ф", false, true},
      {"alt+q on the russian layout", Qt::Key_Q, kAlt, u"й", false, true},
      {"alt+keypad 1", Qt::Key_1, kAlt | kPad, u"1", false, true},
      {"ctrl+shift+2 giving a zero-width non-joiner", Qt::Key_2, kCtrl | kShift, u"\u200c", true,
       true},
  };
  for (const Chord& chord : chords) {
    SCOPED_TRACE(chord.name);
    // Set again for each chord, since a chord that types would leave a longer text for the next
    // one.
    SetText("ab");
    area.Select({0, 1}, {0, 1});
    EXPECT_EQ(Types(area, chord, [](TextArea& a) { return testing::PlainText(a); }), chord.types);
    // A new editor for each chord, for the same reason. Its caret is at the start instead of
    // between the letters, which is no matter as only a change of text is looked for.
    QPlainTextEdit plain(QStringLiteral("ab"));
    EXPECT_EQ(Types(plain, chord, [](QPlainTextEdit& p) { return p.toPlainText(); }),
              chord.plain_types);
  }
}

TEST_F(TextAreaTest, UndoMergesRunsOfTypingBackspaceAndDelUntilTheCaretMoves) {
  QTest::keyClicks(&area, "abcd");
  // Going from typing to Backspace must start a new undo step even though the caret was not moved
  // by hand: with one step for both, the undo below would give an empty text instead of "abcd".
  QTest::keyClick(&area, Qt::Key_Backspace);
  QTest::keyClick(&area, Qt::Key_Backspace);
  EXPECT_EQ(testing::PlainText(area), "ab");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(testing::PlainText(area), "abcd");

  QTest::keyClick(&area, Qt::Key_Home);
  QTest::keyClick(&area, Qt::Key_Delete);
  QTest::keyClick(&area, Qt::Key_Delete);
  EXPECT_EQ(testing::PlainText(area), "cd");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(testing::PlainText(area), "abcd");

  // A move between two runs of typing keeps them apart.
  QTest::keyClick(&area, Qt::Key_End);
  QTest::keyClicks(&area, "ef");
  // Left and Right bring the caret back to where it was, so it is the move itself that ends the
  // run, not a different position. The first undo then removes "gh" alone and the second "ef".
  QTest::keyClick(&area, Qt::Key_Left);
  QTest::keyClick(&area, Qt::Key_Right);
  QTest::keyClicks(&area, "gh");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(testing::PlainText(area), "abcdef");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(testing::PlainText(area), "abcd");
}

TEST_F(TextAreaTest, TakesInputMethodCommitsAndShowsTheTextBeingComposed) {
  SetText("ab");
  area.Select({0, 1}, {0, 1});
  EXPECT_TRUE(area.testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(area.inputMethodQuery(Qt::ImEnabled).toBool());

  // Carries text under composition and no commit, so the document has to stay as it is.
  QInputMethodEvent composing(QStringLiteral("にほ"), {});
  QApplication::sendEvent(&area, &composing);
  EXPECT_EQ(testing::PlainText(area), "ab");

  QInputMethodEvent commit;
  // Committed at column 1 of "ab". The "\r\n" becomes one line break, which leaves the caret after
  // "ё" at column 1 of the new line.
  commit.setCommitString(QStringLiteral("日本\r\nё"));
  QApplication::sendEvent(&area, &commit);
  EXPECT_EQ(testing::PlainText(area), QStringLiteral("a日本\nёb"));
  EXPECT_EQ(area.CaretState().position, (TextPosition{1, 1}));
  // The surrounding text is the caret's own line, not the document, and the cursor position counts
  // from the start of that text.
  EXPECT_EQ(area.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ёb"));
  EXPECT_EQ(area.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
  // An input method places its candidate window by this rectangle, so it has to lie inside the
  // widget and have a height.
  const QRectF caret = area.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  EXPECT_TRUE(area.rect().contains(caret.toRect())) << caret.x() << "," << caret.y();
  EXPECT_GT(caret.height(), 0);

  // A method may rewrite the text just before the caret.
  QInputMethodEvent replace;
  // The numbers are the start relative to the caret and the length: from one unit before it, one
  // unit long, which is the "ё" just committed.
  replace.setCommitString(QStringLiteral("Ё"), -1, 1);
  QApplication::sendEvent(&area, &replace);
  EXPECT_EQ(testing::PlainText(area), QStringLiteral("a日本\nЁb"));
}

// Of a long line an input method sees a stretch around the caret, never split inside a pair,
// and what it rewrites lands where it meant.
TEST_F(TextAreaTest, AnInputMethodSeesAStretchOfALongLineAroundTheCaret) {
  QString line;
  // The emoji takes units 2 and 3 of each ten, so a column ending in 3 falls inside a pair. The
  // whole line is 4000 units.
  for (int i = 0; i < 400; ++i) line += QStringLiteral("ab😀дефгх\t");  // 10 units each
  SetText(line);
  struct Case {
    std::int64_t column;
    std::int64_t start;
  };
  // The stretch reaches 512 units to either side, cut at the line's ends: 3000 gives 2488. For
  // 3515 the start would be 3003, inside a pair, so it moves on to 3004.
  const Case cases[] = {{0, 0}, {100, 0}, {512, 0}, {3000, 2488}, {3515, 3004}, {4000, 3488}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    area.Select({0, c.column}, {0, c.column});
    // Needs no care for pairs because none of these columns ends its stretch inside one. Column 1
    // would, at 513.
    const std::int64_t end = std::min<std::int64_t>(line.size(), c.column + 512);
    EXPECT_EQ(area.inputMethodQuery(Qt::ImSurroundingText).toString(),
              line.mid(c.start, end - c.start));
    // Counted from the start of the stretch, not of the line: 512 for column 3000. With nothing
    // selected the anchor is the same.
    EXPECT_EQ(area.inputMethodQuery(Qt::ImCursorPosition).toLongLong(), c.column - c.start);
    EXPECT_EQ(area.inputMethodQuery(Qt::ImAnchorPosition).toLongLong(), c.column - c.start);
  }
  area.Select({0, 3000}, {0, 3000});
  QInputMethodEvent replace;
  replace.setCommitString(QStringLiteral("Ё"), -1, 1);
  QApplication::sendEvent(&area, &replace);
  // The unit replaced is 2999, the tab just before the caret, although the input method sees a
  // text that begins at 2488.
  EXPECT_EQ(testing::PlainText(area), line.left(2999) + QStringLiteral("Ё") + line.mid(3000));
}

TEST_F(TextAreaTest, ACaretAfterTypedCyrillicAndTabsSitsAtItsColumn) {
  const double advance = Advance();
  struct Case {
    QString text;
    std::int64_t column;
    // Tab stops are eight columns apart: in "ab\tc" the tab ends at column 8, and after eight
    // letters it goes on to 16.
    double columns_from_left;
  };
  const Case cases[] = {
      {QStringLiteral("привет"), 6, 6}, {QStringLiteral("ab\tc"), 3, 8},
      {QStringLiteral("\t"), 1, 8},     {QStringLiteral("abcdefgh\tx"), 9, 16},
      {QStringLiteral("при\tx"), 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    SetText(c.text);
    area.Select({0, c.column}, {0, c.column});
    const QRect caret = area.CaretRect();
    // Column 0 starts 4 pixels from the left edge. The tolerance is for the caret's whole pixels
    // against a width that may have a fraction.
    EXPECT_NEAR(caret.x(), 4 + c.columns_from_left * advance, 1.0);
  }
}

TEST_F(TextAreaTest, MouseClicksPlaceTheCaretAndSelectWordsAndLines) {
  SetText(kLines);
  const QPoint gamma3 = PointAt(1, 3);
  const QPoint alpha1 = PointAt(0, 1);
  const QPoint beta = PointAt(0, 7);
  // PointAt() left the caret at the last place asked for, so it is put elsewhere before the first
  // click.
  area.Select({0, 0}, {0, 0});

  QTest::mouseClick(View(), Qt::LeftButton, {}, gamma3);
  EXPECT_EQ(area.CaretState().position, (TextPosition{1, 3}));
  EXPECT_FALSE(area.HasSelection());

  QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, alpha1);
  // A click with Shift keeps the anchor and moves only the caret, here to before it, so the
  // selection runs backwards.
  EXPECT_EQ(area.CaretState().anchor, (TextPosition{1, 3}));
  EXPECT_EQ(area.CaretState().position, (TextPosition{0, 1}));

  QTest::mouseDClick(View(), Qt::LeftButton, {}, beta);
  EXPECT_EQ(area.SelectedText(), "beta");

  // A third press soon after a double click takes the whole line with its break.
  QTest::mousePress(View(), Qt::LeftButton, {}, beta);
  QTest::mouseRelease(View(), Qt::LeftButton, {}, beta);
  EXPECT_EQ(area.SelectedText(), "alpha beta\n");
}

TEST_F(TextAreaTest, DraggingSelectsAndPastTheBottomEdgeScrollsOn) {
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
  SetText(lines.join('\n'));
  area.Select({0, 0}, {0, 0});
  const QPoint start = PointAt(0, 2);
  const QPoint inside = PointAt(2, 4);
  QTest::mousePress(View(), Qt::LeftButton, {}, start);
  QTest::mouseMove(View(), inside);
  EXPECT_EQ(area.SelectedText(), "ne 0\nline 1\nline");

  const QPoint below(inside.x(), View()->height() + 30);
  // The mouse does not move after this, so further scrolling has to come from the timer.
  QTest::mouseMove(View(), below);
  const std::int64_t first = area.FirstVisibleLine();
  // Scrolling goes on a timer: waited for, as long as a busy machine needs.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return area.FirstVisibleLine() > first && area.CaretState().position.line > 10; },
      5000));
  // Checked again after the wait so that a failure prints the actual numbers.
  EXPECT_GT(area.FirstVisibleLine(), first);
  EXPECT_GT(area.CaretState().position.line, 10);
  EXPECT_EQ(area.CaretState().anchor, (TextPosition{0, 2}));
  QTest::mouseRelease(View(), Qt::LeftButton, {}, below);
  const std::int64_t stopped = area.FirstVisibleLine();
  // Gives a timer still running after the release the time to scroll, which the next check would
  // notice.
  QTest::qWait(150);
  EXPECT_EQ(area.FirstVisibleLine(), stopped);
}

TEST_F(TextAreaTest, DraggingAfterADoubleClickExtendsByWords) {
  SetText(kLines);
  const QPoint alpha = PointAt(0, 2);
  // Column 7 is the start of "delta", not inside "gamma", so the drag has to take in the whole of
  // that word.
  const QPoint gamma = PointAt(1, 7);
  // Press, release, press, double click, then a drag with the button still held.
  QTest::mouseClick(View(), Qt::LeftButton, {}, alpha);
  QTest::mousePress(View(), Qt::LeftButton, {}, alpha);
  // Built by hand because QTest::mouseDClick lets the button go at the end, and the drag needs it
  // held.
  QMouseEvent twice(QEvent::MouseButtonDblClick, alpha, View()->mapToGlobal(alpha), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View(), &twice);
  QTest::mouseMove(View(), gamma);
  EXPECT_EQ(area.SelectedText(), "alpha beta\ngamma  delta");
  QTest::mouseRelease(View(), Qt::LeftButton, {}, gamma);
}

TEST_F(TextAreaTest, TheCaretStaysInViewAndTheWheelScrolls) {
  QStringList lines;
  for (int i = 0; i < 1000; ++i) lines << QStringLiteral("line %1").arg(i);
  // Far wider than the view, so that End on this line has to scroll sideways.
  lines[500] = QString(600, QLatin1Char('w'));
  SetText(lines.join('\n'));
  area.Select({0, 0}, {0, 0});
  // Select All leaves the view where it is, as plain text editors do.
  QTest::keyClick(&area, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(area.FirstVisibleLine(), 0);
  QTest::keyClick(&area, Qt::Key_End, Qt::ControlModifier);
  EXPECT_GT(area.FirstVisibleLine(), 900);
  EXPECT_TRUE(View()->rect().contains(area.CaretRect()));

  area.Select({500, 0}, {500, 0});
  QTest::keyClick(&area, Qt::Key_End);
  EXPECT_GT(area.horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(View()->rect().contains(area.CaretRect()));
  QTest::keyClick(&area, Qt::Key_Home);
  EXPECT_EQ(area.horizontalScrollBar()->value(), 0);

  const std::int64_t before = area.FirstVisibleLine();
  const QPointF at(20, 20);
  // An angle of -120 is one notch of a usual wheel towards the user. The pixel distance is left
  // empty, so the scrolling has to go by the angle.
  QWheelEvent wheel(at, View()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(View(), &wheel);
  EXPECT_EQ(area.FirstVisibleLine(), before + QApplication::wheelScrollLines());
}

// Lines added to the document straight away, as a load or a growing file adds them: the view
// follows from the event loop while shown, else once shown; emptying takes it to the top.
TEST_F(TextAreaTest, FollowsLinesAddedToItsDocumentAndItsEmptying) {
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  const auto add = [&](int count) {
    for (int i = 0; i < count; ++i) area.Document().AppendRecord(RawRecord{}, formatter);
  };
  add(100);
  QApplication::processEvents();
  // With the scroll bar counting in lines, its maximum and page together give the number of lines:
  // the 100 records and the empty line after the last.
  EXPECT_EQ(area.verticalScrollBar()->maximum() + area.verticalScrollBar()->pageStep(), 101);
  area.hide();
  add(900);
  area.show();
  // No events are processed after show(), so the bar must be right as soon as the area is shown.
  EXPECT_EQ(area.verticalScrollBar()->maximum() + area.verticalScrollBar()->pageStep(), 1001);
  QTest::keyClick(&area, Qt::Key_End, Qt::ControlModifier);
  EXPECT_GT(area.FirstVisibleLine(), 900);
  area.Document().Clear();
  EXPECT_EQ(area.FirstVisibleLine(), 0);
  EXPECT_EQ(area.CaretState().position, (TextPosition{0, 0}));
  EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);
}

TEST_F(TextAreaTest, PaintsTheSelectionOnlyWhereItLies) {
  SetText("aaa bbb\nccc ddd");
  area.Select({0, 0}, {0, 7});
  const QImage image = View()->grab().toImage();
  const double advance = Advance();
  const int line_height = area.CaretRect().height();
  // The spaces between the words: one inside the selection, one outside it.
  const QPoint selected(static_cast<int>(4 + 3.5 * advance), 4 + line_height / 2);
  const QPoint plain(static_cast<int>(4 + 3.5 * advance), 4 + line_height + line_height / 2);
  EXPECT_EQ(image.pixelColor(selected),
            area.palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(image.pixelColor(plain), area.palette().color(QPalette::Base));
}

TEST_F(TextAreaTest, ClipboardCommandsCopyCutAndPastePlainLineBreaks) {
  SetText(kLines);
  area.Select({0, 6}, {1, 5});
  // Takes from column 6 of the first line to column 5 of the second. Cutting it joins "alpha "
  // with "  delta", hence the three spaces.
  area.Copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta\ngamma");
  area.Cut();
  EXPECT_EQ(testing::PlainText(area), "alpha   delta\n\nzeta");
  // Holds four kinds of line break, "\r\n" being one and not two. The escapes take four digits, so
  // the 4 and 5 after them are text.
  QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3\u20284\u20295"));
  area.Paste();
  EXPECT_EQ(testing::PlainText(area), "alpha 1\n2\n3\n4\n5  delta\n\nzeta");
  // The paste and the cut are separate steps: the first undo brings back the text after the cut,
  // the second the original.
  area.Undo();
  EXPECT_EQ(testing::PlainText(area), "alpha   delta\n\nzeta");
  area.Undo();
  EXPECT_EQ(testing::PlainText(area), kLines);
}

}  // namespace
}  // namespace tirview::ui

namespace tirview::ui {
namespace {

TEST_F(TextAreaTest, TheHorizontalScrollBarFollowsTheLongestLineAsTheTextIsNow) {
  SetText(QStringLiteral("short\nlines"));
  QScrollBar* h = area.horizontalScrollBar();
  EXPECT_EQ(h->maximum(), 0);
  area.Select({0, 5}, {0, 5});
  QTest::keyClicks(&area, QString(200, QLatin1Char('x')));
  const int wide = h->maximum();
  // A lower bound: 200 typed columns less the width of the view leave over 100, as long as the
  // view is narrower than 100 columns.
  EXPECT_GT(wide, 100 * Advance());
  area.Undo();
  EXPECT_EQ(testing::PlainText(area), QStringLiteral("short\nlines"));
  // The width must shrink again when the longest line goes, so a record of the widest line ever
  // seen would not do.
  EXPECT_EQ(h->maximum(), 0);
  // Deleting the long line does the same as undoing it.
  QTest::keyClicks(&area, QString(200, QLatin1Char('y')));
  // The line is as long as before, and in a fixed-pitch font "y" is as wide as "x", so the range
  // is exactly the same.
  EXPECT_EQ(h->maximum(), wide);
  area.SelectAll();
  QTest::keyClick(&area, Qt::Key_Delete);
  EXPECT_EQ(h->maximum(), 0);
}

}  // namespace
}  // namespace tirview::ui
