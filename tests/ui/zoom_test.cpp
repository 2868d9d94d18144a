// Zooming the text: the steps, the keys and Ctrl+wheel, and the zoom kept between runs.
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>
#include <optional>
#include <ostream>

#include "main_window_fixture.h"
#include "shared/WindowLook.h"
#include "text/TextZoom.h"

namespace tirview::ui {
namespace {

using testing::MainWindowTest;
using testing::MemoryStore;
using testing::StoreLog;

// One row: a starting size and the sizes expected from a step up, a step down and a snap to the
// nearest step. The start need not be a step itself: from 15, between the steps 14 and 16, up
// gives 16 and down gives 14.
struct StepCase {
  int pixels;
  int in;
  int out;
  int nearest;
};

TEST(TextZoom, StepsUpAndDownFromEverySize) {
  // Ties snap to the smaller step, so 15 gives 14 and 17 gives 16. The ends hold: 6 stays at 6
  // going down and 72 stays at 72 going up. Sizes outside the range land on its nearer end
  // whatever the direction, so 500 zoomed out is 72, not 64, and -13 gives 6.
  const StepCase cases[] = {
      {13, 14, 12, 13}, {14, 16, 13, 14}, {12, 13, 11, 12}, {6, 7, 6, 6},   {72, 72, 64, 72},
      {15, 16, 14, 14}, {1, 6, 6, 6},     {500, 72, 72, 72}, {17, 18, 16, 16}, {-13, 6, 6, 6},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.pixels);
    EXPECT_EQ(ZoomedIn(c.pixels), c.in);
    EXPECT_EQ(ZoomedOut(c.pixels), c.out);
    EXPECT_EQ(NearestZoomStep(c.pixels), c.nearest);
  }
}

class ZoomTest : public MainWindowTest {
 protected:
  // The font's size in points, as the text area's own font gives it for `pixels` at 96 dpi.
  static double PointsOf(int pixels) { return pixels * 72.0 / 96.0; }

  // Sends the event straight to the viewport and returns once it is handled, so a test can check
  // the size on its next line. The pixel delta is left null; only the angle delta carries the
  // movement, 120 to a notch.
  void Wheel(int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(20, 20);
    QWheelEvent event(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo->viewport(), &event);
  }
};

TEST_F(ZoomTest, KeysZoomInStepsAndCtrl0GoesBackToTheOwnFont) {
  memo->setFocus();
  struct Key {
    const char* what;
    Qt::Key key;
    int pixels;
  };
  // Each row starts from the size the row before it left, so their order matters: 13, 14, 16, 18,
  // 16, 13, 12, 13.
  const Key keys[] = {
      {"Ctrl+=", Qt::Key_Equal, 14}, {"Ctrl++", Qt::Key_Plus, 16}, {"Ctrl+=", Qt::Key_Equal, 18},
      {"Ctrl+-", Qt::Key_Minus, 16}, {"Ctrl+0", Qt::Key_0, 13},    {"Ctrl+-", Qt::Key_Minus, 12},
      {"Ctrl+0", Qt::Key_0, 13},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.what);
    QTest::keyClick(memo, k.key, Qt::ControlModifier);
    EXPECT_EQ(memo->FontPixels(), k.pixels);
    EXPECT_DOUBLE_EQ(memo->font().pointSizeF(), PointsOf(k.pixels));
    // The store holds the size as a negative height, so 14 pixels is kept as "-14". Ctrl+0 stores
    // "-13" rather than removing the value.
    EXPECT_EQ(zoom->Value("FontHeight"), std::to_string(-k.pixels));
  }
  // Nothing was typed into the text, and Ctrl+0 left the very font the text area starts with.
  EXPECT_TRUE(memo->Document().IsEmpty());
  EXPECT_EQ(memo->font(), MemoFont());
  EXPECT_EQ(memo->font().families().value(0), QStringLiteral("Courier New"));
}

TEST_F(ZoomTest, TheKeysWorkFromTheFindBarToo) {
  QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
  QWidget* field = QApplication::focusWidget();
  // Proves that the focus left the text, so the next key really goes through another widget.
  ASSERT_NE(field, memo);
  QTest::keyClick(field, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(memo->FontPixels(), 14);
}

TEST_F(ZoomTest, CtrlWheelZoomsANotchAStepAndAWheelAloneScrolls) {
  Wheel(120, Qt::ControlModifier);
  EXPECT_EQ(memo->FontPixels(), 14);
  // Two notches in one event make two steps, 14 to 16 to 18.
  Wheel(240, Qt::ControlModifier);
  EXPECT_EQ(memo->FontPixels(), 18);
  // A touchpad sends parts of a notch; a whole notch of them makes a step.
  Wheel(-60, Qt::ControlModifier);
  EXPECT_EQ(memo->FontPixels(), 18);
  Wheel(-60, Qt::ControlModifier);
  EXPECT_EQ(memo->FontPixels(), 16);
  Wheel(-120, Qt::NoModifier);
  EXPECT_EQ(memo->FontPixels(), 16);
}

TEST_F(ZoomTest, ZoomingKeepsTheCaretLineInSight) {
  Open(testing::WriteFile(dir, "calls.buf", testing::MakeRecords(500)));
  // Both ends are the same, so this places the caret mid-text with nothing selected. Larger lines
  // above it would push it out of sight unless the view followed.
  memo->Select({250, 0}, {250, 0});
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(memo, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->CaretRect())) << i;
  }
}

TEST_F(ZoomTest, TheZoomIsStoredInItsOwnGroupNotInThePlacement) {
  QTest::keyClick(memo, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(zoom->Writes(), (std::vector<std::pair<std::string, std::string>>{{"FontHeight", "-14"}}));
  EXPECT_EQ(zoom->commits, 1);
  for (const auto& [name, value] : placement->Writes()) EXPECT_NE(name, "FontHeight");
}

TEST_F(ZoomTest, AFailedStoreOfTheZoomSaysItIsTheTextSizeThatWasNotKept) {
  // Set before the key press, because the zoom is committed while the key is handled.
  zoom->fail_commit = true;
  testing::CapturedErrors errors;
  QTest::keyClick(memo, Qt::Key_Equal, Qt::ControlModifier);
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_TRUE(errors.texts[0].startsWith(QStringLiteral("Не могу сохранить размер шрифта: память")))
      << errors.texts[0].toStdString();
  // The zoom itself took place all the same.
  EXPECT_EQ(memo->FontPixels(), 14);
}

struct StoredCase {
  const char* stored;  // nullptr: nothing stored
  int pixels;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StoredCase. Streaming a null char pointer is undefined, hence the substitute word.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << (c.stored ? c.stored : "nothing"); }

class StoredZoomTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredZoomTest, AStartTakesTheStoredZoom) {
  const StoredCase& c = GetParam();
  auto zoom = std::make_shared<StoreLog>();
  // With nullptr the key stays absent, which is a different case from a key with an unusable
  // value.
  if (c.stored) zoom->values[QStringLiteral("FontHeight")] = QString::fromLatin1(c.stored);
  TForm1 form(nullptr, nullptr, nullptr, std::make_unique<MemoryStore>(std::make_shared<StoreLog>()),
              std::make_unique<MemoryStore>(zoom));
  EXPECT_EQ(form.findChild<TextArea*>("Memo1")->FontPixels(), c.pixels);
  // Reading it writes nothing back.
  EXPECT_TRUE(zoom->writes.empty());
}

// The sign does not matter: "-18" and "18" both give 18. Sizes between steps snap, "-15" to 14,
// and "-1000" stops at 72. Zero and text that is no number fall back to 13.
INSTANTIATE_TEST_SUITE_P(Values, StoredZoomTest,
                         ::testing::Values(StoredCase{nullptr, 13}, StoredCase{"-13", 13},
                                           StoredCase{"-18", 18}, StoredCase{"18", 18},
                                           StoredCase{"-15", 14}, StoredCase{"-1000", 72},
                                           StoredCase{"0", 13}, StoredCase{"big", 13},
                                           StoredCase{"", 13}));

}  // namespace
}  // namespace tirview::ui
