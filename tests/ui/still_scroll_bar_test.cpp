// The text area's vertical bar skips only repaints that would show nothing new.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QTest>

#include "text/StillScrollBar.h"

namespace tirview::ui {
namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

constexpr int kLines = 10'000'000;
constexpr int kPage = 47;

// A bar over `lines` lines, shown, painted and with a counter of its paints.
class StillScrollBarTest : public ::testing::Test {
 protected:
  void Show(int value, int lines = kLines) {
    bar.resize(17, 600);
    bar.setRange(0, lines - kPage);
    bar.setPageStep(kPage);
    bar.setValue(value);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QApplication::processEvents();
    bar.installEventFilter(&counter);
  }

  // Sets the value and lets the bar paint; tells whether it did.
  bool Repainted(int value) {
    const int before = counter.count;
    bar.setValue(value);
    QApplication::processEvents();
    EXPECT_EQ(bar.value(), value);
    return counter.count > before;
  }

  StillScrollBar bar{Qt::Vertical};
  PaintCounter counter;
};

// Page after page over a million lines, the handle moves a pixel every few dozen pages: the bar
// is painted only when a fresh paint shows other pixels than the last one.
TEST_F(StillScrollBarTest, PagesOverMillionsOfLinesRepaintOnlyWhenTheHandleMoves) {
  Show(500'000, 1'000'000);
  QImage shown = bar.grab().toImage();
  int repaints = 0;
  for (int page = 1; page <= 300; ++page) {
    const int value = 500'000 + page * kPage;
    const bool repainted = Repainted(value);
    const QImage now = bar.grab().toImage();
    if (!repainted) {
      EXPECT_EQ(now, shown) << "page " << page;
    }
    repaints += repainted ? 1 : 0;
    shown = now;
  }
  EXPECT_GT(repaints, 0);
  EXPECT_LT(repaints, 60);
}

struct JumpCase {
  const char* name;
  int from;
  int to;
};

class StillScrollBarJumpTest : public StillScrollBarTest,
                               public ::testing::WithParamInterface<JumpCase> {};

TEST_P(StillScrollBarJumpTest, AJumpThatShowsRepaints) {
  Show(GetParam().from);
  EXPECT_TRUE(Repainted(GetParam().to));
}

INSTANTIATE_TEST_SUITE_P(
    Values, StillScrollBarJumpTest,
    ::testing::Values(JumpCase{"ToTheEnd", 0, kLines - kPage},
                      JumpCase{"ToTheStart", kLines - kPage, 0},
                      JumpCase{"OffTheStart", 0, 1},
                      JumpCase{"OntoTheEnd", kLines - kPage - 1, kLines - kPage},
                      JumpCase{"AHundredThousandPages", 100, 100 + 100'000 * kPage}),
    [](const ::testing::TestParamInfo<JumpCase>& param) { return param.param.name; });

TEST(StillScrollBar, RepaintsAfterAPaintOfOnlyPartOfIt) {
  StillScrollBar bar(Qt::Vertical);
  bar.resize(17, 600);
  bar.setRange(0, kLines);
  bar.setValue(5'000'000);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QApplication::processEvents();
  bar.repaint(0, 0, 17, 10);
  PaintCounter counter;
  bar.installEventFilter(&counter);

  bar.setValue(5'000'001);
  QApplication::processEvents();

  EXPECT_GT(counter.count, 0);
}

TEST(StillScrollBar, ARangeChangeRepaints) {
  StillScrollBar bar(Qt::Vertical);
  bar.resize(17, 600);
  bar.setRange(0, kLines);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);

  bar.setRange(0, 100);
  QApplication::processEvents();

  EXPECT_GT(counter.count, 0);
}

}  // namespace
}  // namespace tirview::ui
