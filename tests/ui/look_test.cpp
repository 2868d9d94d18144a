// One look for the whole program: one palette, one font, dialog buttons with captions only,
// and a close mark sharp at every scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "main_window_fixture.h"
#include "shared/WindowLook.h"

namespace tirview::ui {
namespace {

const QColor kBarColour(226, 225, 219);

class LookTest : public testing::MainWindowTest {};

TEST_F(LookTest, EveryPartOfTheWindowSharesTheBarsColour) {
  for (const char* name : {"Form1", "MainMenuActionBar1", "ActionToolBar1", "FindBar", "Panel"}) {
    SCOPED_TRACE(name);
    QWidget* part = name == std::string("Form1") ? form.get() : form->findChild<QWidget*>(name);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->palette().color(QPalette::Window), kBarColour);
    EXPECT_EQ(part->palette().color(QPalette::Button), kBarColour);
  }
  QMessageBox box;
  EXPECT_EQ(box.palette().color(QPalette::Window), kBarColour);
}

TEST_F(LookTest, DialogsTakeTheWindowsFont) {
  QMessageBox box(QMessageBox::Question, ApplicationTitle(), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.font(), WindowFont());
  EXPECT_EQ(form->findChild<QWidget*>("FindBar")->font(), WindowFont());
}

TEST_F(LookTest, DialogButtonsShowTheirCaptionOnly) {
  QMessageBox box(QMessageBox::Question, ApplicationTitle(), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  for (QAbstractButton* button : box.buttons()) EXPECT_TRUE(button->icon().isNull());
}

TEST(CloseIcon, IsDrawnAtTheDensityItIsShownAt) {
  const QIcon icon = CloseIcon();
  for (const double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    const QPixmap pixmap = icon.pixmap(QSize(16, 16), scale);
    EXPECT_EQ(pixmap.size(), (QSizeF(16, 16) * scale).toSize());
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), scale);
    // The mark's ink reaches the middle pixel at every size.
    const QImage image = pixmap.toImage();
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 128);
  }
}

}  // namespace
}  // namespace tirview::ui
