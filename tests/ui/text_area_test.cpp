// The text area on its own, driven by keys, the mouse and an input method as a person would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "TextArea.h"
#include "test_support.h"

namespace tirview::ui {
namespace {

class TextAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area.resize(420, 220);
    area.show();
    QApplication::setActiveWindow(&area);
    area.setFocus();
    QGuiApplication::clipboard()->clear();
  }

  void SetText(const QString& text) { area.ReplaceAll(text); }

  // The viewport point in the middle of the caret place before `column` of `line`.
  QPoint PointAt(std::int64_t line, std::int64_t column) {
    area.Select({line, column}, {line, column});
    return area.CaretRect().center() + QPoint(1, 0);
  }

  double Advance() const { return QFontMetricsF(area.font()).horizontalAdvance(QLatin1Char('x')); }

  QWidget* View() { return area.viewport(); }

  TextArea area;
};

struct KeyStroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct KeyCase {
  const char* name;
  QString text;
  TextPosition anchor;
  TextPosition caret;
  std::vector<KeyStroke> keys;
  TextPosition expected_anchor;
  TextPosition expected_caret;
  QString expected_text;  // empty: unchanged
};

// Types `text` as a keyboard of its layout would: one key per character, the key code being
// the character's capital, as Qt reports keys of non-Latin layouts (QTest::keyClicks takes
// Latin-1 only).
void TypeOnKeyboard(QWidget* widget, const QString& text) {
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()),
                        QString(c), Qt::NoModifier);
}

const QString kLines = QStringLiteral("alpha beta\ngamma  delta\n\nzeta");

TEST_F(TextAreaTest, KeysMoveTheCaretSelectAndEditAsAPlainTextEditorDoes) {
  const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
  const KeyCase cases[] = {
      {"right", kLines, {0, 0}, {0, 0}, {{Qt::Key_Right}}, {0, 1}, {0, 1}, {}},
      {"left from a line's start", kLines, {1, 0}, {1, 0}, {{Qt::Key_Left}}, {0, 10}, {0, 10}, {}},
      {"right at the end stays", kLines, {3, 4}, {3, 4}, {{Qt::Key_Right}}, {3, 4}, {3, 4}, {}},
      {"ctrl+right to the next word", kLines, {0, 0}, {0, 0}, {{Qt::Key_Right, kCtrl}}, {0, 6}, {0, 6}, {}},
      {"ctrl+right past the last word", kLines, {0, 6}, {0, 6}, {{Qt::Key_Right, kCtrl}}, {0, 10}, {0, 10}, {}},
      {"ctrl+right from a line's end", kLines, {0, 10}, {0, 10}, {{Qt::Key_Right, kCtrl}}, {1, 0}, {1, 0}, {}},
      {"ctrl+left over two spaces", kLines, {1, 7}, {1, 7}, {{Qt::Key_Left, kCtrl}}, {1, 0}, {1, 0}, {}},
      {"ctrl+left inside a word", kLines, {0, 8}, {0, 8}, {{Qt::Key_Left, kCtrl}}, {0, 6}, {0, 6}, {}},
      {"shift+right twice", kLines, {0, 0}, {0, 0}, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}}, {0, 0}, {0, 2}, {}},
      {"ctrl+shift+right", kLines, {0, 0}, {0, 0}, {{Qt::Key_Right, kCtrl | kShift}}, {0, 0}, {0, 6}, {}},
      {"right collapses a selection to its end", kLines, {0, 3}, {0, 0}, {{Qt::Key_Right}}, {0, 3}, {0, 3}, {}},
      {"left collapses a selection to its start", kLines, {0, 0}, {0, 3}, {{Qt::Key_Left}}, {0, 0}, {0, 0}, {}},
      {"home", kLines, {1, 5}, {1, 5}, {{Qt::Key_Home}}, {1, 0}, {1, 0}, {}},
      {"end", kLines, {1, 5}, {1, 5}, {{Qt::Key_End}}, {1, 12}, {1, 12}, {}},
      {"shift+end", kLines, {1, 2}, {1, 2}, {{Qt::Key_End, kShift}}, {1, 2}, {1, 12}, {}},
      {"shift+home", kLines, {1, 2}, {1, 2}, {{Qt::Key_Home, kShift}}, {1, 2}, {1, 0}, {}},
      {"down keeps the column over a short line", kLines, {0, 8}, {0, 8},
       {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}}, {3, 4}, {3, 4}, {}},
      {"down then up comes back", kLines, {0, 8}, {0, 8}, {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Up}, {Qt::Key_Up}}, {0, 8}, {0, 8}, {}},
      {"up on the first line stays", kLines, {0, 3}, {0, 3}, {{Qt::Key_Up}}, {0, 3}, {0, 3}, {}},
      {"shift+down", kLines, {0, 2}, {0, 2}, {{Qt::Key_Down, kShift}}, {0, 2}, {1, 2}, {}},
      {"page down to the last line", kLines, {0, 2}, {0, 2}, {{Qt::Key_PageDown}}, {3, 2}, {3, 2}, {}},
      {"page up to the first line", kLines, {3, 2}, {3, 2}, {{Qt::Key_PageUp}}, {0, 2}, {0, 2}, {}},
      {"ctrl+end", kLines, {0, 2}, {0, 2}, {{Qt::Key_End, kCtrl}}, {3, 4}, {3, 4}, {}},
      {"ctrl+home", kLines, {2, 0}, {2, 0}, {{Qt::Key_Home, kCtrl}}, {0, 0}, {0, 0}, {}},
      {"ctrl+shift+end", kLines, {1, 1}, {1, 1}, {{Qt::Key_End, kCtrl | kShift}}, {1, 1}, {3, 4}, {}},
      {"ctrl+a", kLines, {1, 1}, {1, 1}, {{Qt::Key_A, kCtrl}}, {0, 0}, {3, 4}, {}},
      {"backspace joins lines", kLines, {1, 0}, {1, 0}, {{Qt::Key_Backspace}}, {0, 10}, {0, 10},
       "alpha betagamma  delta\n\nzeta"},
      {"shift+backspace is backspace", kLines, {0, 5}, {0, 5}, {{Qt::Key_Backspace, kShift}}, {0, 4}, {0, 4},
       "alph beta\ngamma  delta\n\nzeta"},
      {"backspace deletes a selection", kLines, {0, 0}, {0, 6}, {{Qt::Key_Backspace}}, {0, 0}, {0, 0},
       "beta\ngamma  delta\n\nzeta"},
      {"del joins lines", kLines, {0, 10}, {0, 10}, {{Qt::Key_Delete}}, {0, 10}, {0, 10},
       "alpha betagamma  delta\n\nzeta"},
      {"del at the very end does nothing", kLines, {3, 4}, {3, 4}, {{Qt::Key_Delete}}, {3, 4}, {3, 4}, {}},
      {"ctrl+backspace deletes a word", kLines, {0, 10}, {0, 10}, {{Qt::Key_Backspace, kCtrl}}, {0, 6}, {0, 6},
       "alpha \ngamma  delta\n\nzeta"},
      {"ctrl+del deletes to the next word", kLines, {1, 0}, {1, 0}, {{Qt::Key_Delete, kCtrl}}, {1, 0}, {1, 0},
       "alpha beta\ndelta\n\nzeta"},
      {"enter breaks the line", kLines, {0, 5}, {0, 5}, {{Qt::Key_Return}}, {1, 0}, {1, 0},
       "alpha\n beta\ngamma  delta\n\nzeta"},
      {"shift+enter breaks the line the same way", kLines, {0, 5}, {0, 5}, {{Qt::Key_Return, kShift}}, {1, 0}, {1, 0},
       "alpha\n beta\ngamma  delta\n\nzeta"},
      {"keypad enter", kLines, {0, 5}, {0, 5}, {{Qt::Key_Enter, Qt::KeypadModifier}}, {1, 0}, {1, 0},
       "alpha\n beta\ngamma  delta\n\nzeta"},
      {"enter replaces a selection", kLines, {0, 5}, {0, 6}, {{Qt::Key_Return}}, {1, 0}, {1, 0},
       "alpha\nbeta\ngamma  delta\n\nzeta"},
      {"tab types a tab", kLines, {0, 0}, {0, 0}, {{Qt::Key_Tab}}, {0, 1}, {0, 1},
       "\talpha beta\ngamma  delta\n\nzeta"},
      {"right over a surrogate pair", QStringLiteral("a😀b"), {0, 1}, {0, 1}, {{Qt::Key_Right}}, {0, 3}, {0, 3}, {}},
      {"left over a surrogate pair", QStringLiteral("a😀b"), {0, 3}, {0, 3}, {{Qt::Key_Left}}, {0, 1}, {0, 1}, {}},
      {"right over a letter with its accent", QStringLiteral("е\u0301x"), {0, 0}, {0, 0}, {{Qt::Key_Right}}, {0, 2}, {0, 2}, {}},
      {"backspace erases a whole surrogate pair", QStringLiteral("a😀b"), {0, 3}, {0, 3}, {{Qt::Key_Backspace}}, {0, 1}, {0, 1}, "ab"},
      {"del erases a letter with its accent", QStringLiteral("е\u0301x"), {0, 0}, {0, 0}, {{Qt::Key_Delete}}, {0, 0}, {0, 0}, "x"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(c.text);
    area.Select(c.anchor, c.caret);
    for (const KeyStroke& k : c.keys) QTest::keyClick(&area, k.key, k.modifiers);
    EXPECT_EQ(area.CaretState().anchor, c.expected_anchor);
    EXPECT_EQ(area.CaretState().position, c.expected_caret);
    EXPECT_EQ(area.PlainText(), c.expected_text.isEmpty() ? c.text : c.expected_text);
  }
}

TEST_F(TextAreaTest, TypesTextFromAnyLayoutAsOneUndoStep) {
  TypeOnKeyboard(&area, QStringLiteral("привет, мир"));
  EXPECT_EQ(area.PlainText(), QStringLiteral("привет, мир"));
  EXPECT_EQ(area.CaretState().position, (TextPosition{0, 11}));
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(area.PlainText(), QString());
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(area.PlainText(), QStringLiteral("привет, мир"));
}

TEST_F(TextAreaTest, UndoMergesRunsOfTypingBackspaceAndDelUntilTheCaretMoves) {
  QTest::keyClicks(&area, "abcd");
  QTest::keyClick(&area, Qt::Key_Backspace);
  QTest::keyClick(&area, Qt::Key_Backspace);
  EXPECT_EQ(area.PlainText(), "ab");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(area.PlainText(), "abcd");

  QTest::keyClick(&area, Qt::Key_Home);
  QTest::keyClick(&area, Qt::Key_Delete);
  QTest::keyClick(&area, Qt::Key_Delete);
  EXPECT_EQ(area.PlainText(), "cd");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(area.PlainText(), "abcd");

  // A move between two runs of typing keeps them apart.
  QTest::keyClick(&area, Qt::Key_End);
  QTest::keyClicks(&area, "ef");
  QTest::keyClick(&area, Qt::Key_Left);
  QTest::keyClick(&area, Qt::Key_Right);
  QTest::keyClicks(&area, "gh");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(area.PlainText(), "abcdef");
  QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(area.PlainText(), "abcd");
}

TEST_F(TextAreaTest, TakesInputMethodCommitsAndShowsTheTextBeingComposed) {
  SetText("ab");
  area.Select({0, 1}, {0, 1});
  EXPECT_TRUE(area.testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(area.inputMethodQuery(Qt::ImEnabled).toBool());

  QInputMethodEvent composing(QStringLiteral("にほ"), {});
  QApplication::sendEvent(&area, &composing);
  EXPECT_EQ(area.PlainText(), "ab");

  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("日本\r\nё"));
  QApplication::sendEvent(&area, &commit);
  EXPECT_EQ(area.PlainText(), QStringLiteral("a日本\nёb"));
  EXPECT_EQ(area.CaretState().position, (TextPosition{1, 1}));
  EXPECT_EQ(area.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ёb"));
  EXPECT_EQ(area.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
  const QRectF caret = area.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  EXPECT_TRUE(area.rect().contains(caret.toRect())) << caret.x() << "," << caret.y();
  EXPECT_GT(caret.height(), 0);

  // A method may rewrite the text just before the caret.
  QInputMethodEvent replace;
  replace.setCommitString(QStringLiteral("Ё"), -1, 1);
  QApplication::sendEvent(&area, &replace);
  EXPECT_EQ(area.PlainText(), QStringLiteral("a日本\nЁb"));
}

TEST_F(TextAreaTest, ACaretAfterTypedCyrillicAndTabsSitsAtItsColumn) {
  const double advance = Advance();
  struct Case {
    QString text;
    std::int64_t column;
    double columns_from_left;
  };
  const Case cases[] = {
      {QStringLiteral("привет"), 6, 6},
      {QStringLiteral("ab\tc"), 3, 8},
      {QStringLiteral("\t"), 1, 8},
      {QStringLiteral("abcdefgh\tx"), 9, 16},
      {QStringLiteral("при\tx"), 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    SetText(c.text);
    area.Select({0, c.column}, {0, c.column});
    const QRect caret = area.CaretRect();
    EXPECT_NEAR(caret.x(), 4 + c.columns_from_left * advance, 1.0);
  }
}

TEST_F(TextAreaTest, MouseClicksPlaceTheCaretAndSelectWordsAndLines) {
  SetText(kLines);
  const QPoint gamma3 = PointAt(1, 3);
  const QPoint alpha1 = PointAt(0, 1);
  const QPoint beta = PointAt(0, 7);
  area.Select({0, 0}, {0, 0});

  QTest::mouseClick(View(), Qt::LeftButton, {}, gamma3);
  EXPECT_EQ(area.CaretState().position, (TextPosition{1, 3}));
  EXPECT_FALSE(area.HasSelection());

  QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, alpha1);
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
  QTest::mouseMove(View(), below);
  const std::int64_t first = area.FirstVisibleLine();
  QTest::qWait(400);
  EXPECT_GT(area.FirstVisibleLine(), first);
  EXPECT_GT(area.CaretState().position.line, 10);
  EXPECT_EQ(area.CaretState().anchor, (TextPosition{0, 2}));
  QTest::mouseRelease(View(), Qt::LeftButton, {}, below);
  const std::int64_t stopped = area.FirstVisibleLine();
  QTest::qWait(150);
  EXPECT_EQ(area.FirstVisibleLine(), stopped);
}

TEST_F(TextAreaTest, DraggingAfterADoubleClickExtendsByWords) {
  SetText(kLines);
  const QPoint alpha = PointAt(0, 2);
  const QPoint gamma = PointAt(1, 7);
  // Press, release, press, double click, then a drag with the button still held.
  QTest::mouseClick(View(), Qt::LeftButton, {}, alpha);
  QTest::mousePress(View(), Qt::LeftButton, {}, alpha);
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
  lines[500] = QString(600, QLatin1Char('w'));
  SetText(lines.join('\n'));
  area.Select({0, 0}, {0, 0});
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
  QWheelEvent wheel(at, View()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(View(), &wheel);
  EXPECT_EQ(area.FirstVisibleLine(), before + QApplication::wheelScrollLines());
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
  EXPECT_EQ(image.pixelColor(selected), area.palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(image.pixelColor(plain), area.palette().color(QPalette::Base));
}

TEST_F(TextAreaTest, ClipboardCommandsCopyCutAndPastePlainLineBreaks) {
  SetText(kLines);
  area.Select({0, 6}, {1, 5});
  area.Copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta\ngamma");
  area.Cut();
  EXPECT_EQ(area.PlainText(), "alpha   delta\n\nzeta");
  QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3\u20284\u20295"));
  area.Paste();
  EXPECT_EQ(area.PlainText(), "alpha 1\n2\n3\n4\n5  delta\n\nzeta");
  area.Undo();
  EXPECT_EQ(area.PlainText(), "alpha   delta\n\nzeta");
  area.Undo();
  EXPECT_EQ(area.PlainText(), kLines);
}

}  // namespace
}  // namespace tirview::ui
