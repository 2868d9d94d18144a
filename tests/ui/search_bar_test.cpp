// What the find bar and the filter bar share, being one bar in two modes: a narrow window
// stays as narrow as it was, the case box going first, and one close button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "main_window_fixture.h"

namespace tirview::ui::testing {
namespace {

// One mode of the bar: its command and the names of its parts.
struct Mode {
  const char* name;
  const char* command;
  QString bar;
  QString field;
  QString case_box;
  QString note;
  QString close;
};

const Mode kModes[] = {
    {"find", "EditFind1", "FindBar", "FindText", "FindCase", "FindNote", "FindClose"},
    {"filter", "EditFilter1", "FilterBar", "FilterText", "FilterCase", "FilterNote", "FilterClose"},
};

class SearchBarTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Open(WriteFile(dir, QStringLiteral("calls.buf"), MakeRecords(3000)));
  }

  template <typename T>
  T* Part(const QString& name) const {
    T* part = form->findChild<T*>(name);
    EXPECT_NE(part, nullptr) << name.toStdString();
    return part;
  }

  // Opens the bar of `mode` and looks for a text the note answers at length: the filter's
  // summary, the find bar's word that the search went round. Returns the window's minimum
  // width with the bar open before that.
  int Use(const Mode& mode) {
    Command(mode.command)->trigger();
    const int opened = form->minimumSizeHint().width();
    auto* field = Part<QLineEdit>(mode.field);
    field->setText(QStringLiteral("49512"));
    memo->Select(memo->Document().End(), memo->Document().End());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(Part<QLabel>(mode.note)->text().isEmpty()) << mode.name;
    return opened;
  }

  void Resize(int width) {
    form->resize(width, 400);
    QApplication::sendPostedEvents();
    form->layout()->activate();
    QApplication::sendPostedEvents();
  }
};

TEST_F(SearchBarTest, ANarrowWindowStaysAsNarrowTheCaseBoxGoingFirst) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    Resize(420);
    const int opened = Use(mode);
    Resize(420);
    EXPECT_EQ(form->width(), 420);
    EXPECT_EQ(form->minimumSizeHint().width(), opened);
    auto* field = Part<QLineEdit>(mode.field);
    auto* case_box = Part<QCheckBox>(mode.case_box);
    struct Case {
      int width;
      bool case_box;
    };
    // As narrow as the window can be: the case box makes way for the field.
    for (const Case c : {Case{900, true}, Case{opened, false}, Case{900, true}}) {
      SCOPED_TRACE(c.width);
      Resize(c.width);
      EXPECT_EQ(form->width(), c.width);
      EXPECT_EQ(case_box->isVisible(), c.case_box);
      EXPECT_GE(field->width(), field->minimumWidth());
    }
    EXPECT_GE(field->minimumWidth(), field->fontMetrics().averageCharWidth() * 10);
    QTest::keyClick(field, Qt::Key_Escape);
  }
}

TEST_F(SearchBarTest, OneCloseButtonClosesEitherBar) {
  QImage look;
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    Use(mode);
    auto* close = Part<QToolButton>(mode.close);
    const QImage image = close->icon().pixmap(16, 16).toImage();
    if (look.isNull()) look = image;
    EXPECT_EQ(image, look);
    EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(Part<QWidget>(mode.bar)->isVisible());
    EXPECT_TRUE(memo->hasFocus());
  }
  EXPECT_FALSE(Part<QWidget>(QStringLiteral("FilterPane"))->isVisible());
}

}  // namespace
}  // namespace tirview::ui::testing
