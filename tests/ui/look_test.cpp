// One look for the whole program: one palette, one font, dialog buttons with captions only,
// and a close mark, command images and a program icon sharp at every scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>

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

// How far `image` is from `small` blown up to its size, on average per channel of a pixel
// (0 to 255). A picture drawn for the larger size is far from a smooth blow-up (which is
// blurred) and differs from a blow-up of whole pixels at least in its finer curves.
double DistanceFromUpscaled(const QImage& image, const QImage& small, Qt::TransformationMode mode) {
  const QImage a = image.convertToFormat(QImage::Format_ARGB32);
  const QImage b =
      small.scaled(image.size(), Qt::IgnoreAspectRatio, mode).convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * a.width() * a.height());
}

const char* const kOwnImages[] = {"open", "save",  "stop", "exit",  "cut",
                                  "copy", "paste", "undo", "delete"};

TEST(CommandIcons, OurOwnOfferTheirDoubleSizePictureAtDensity2) {
  for (const char* name : kOwnImages) {
    SCOPED_TRACE(name);
    const QIcon icon = OwnCommandIcon(name);
    const QPixmap single = icon.pixmap(QSize(16, 16), 1.0);
    const QPixmap twice = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(single.size(), QSize(16, 16));
    ASSERT_EQ(twice.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(twice.devicePixelRatio(), 2.0);
    const QImage drawn = QImage(QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(name)))
                             .convertToFormat(QImage::Format_ARGB32);
    // A pixmap keeps its colours premultiplied, and the way back rounds differently on
    // different processors: the two are compared where both are premultiplied.
    EXPECT_EQ(twice.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_GT(DistanceFromUpscaled(drawn, single.toImage(), Qt::FastTransformation), 0.0);
    EXPECT_GT(DistanceFromUpscaled(drawn, single.toImage(), Qt::SmoothTransformation), 2.0);
  }
}

class CommandIconTest : public testing::MainWindowTest {};

TEST_F(CommandIconTest, EveryCommandWithAPictureIsSharpAtDensity2InMenusAndToolBar) {
  for (const char* name : {"FileOpen2", "FileSaveAs2", "Action1", "FileExit2", "EditCut2",
                           "EditCopy2", "EditPaste2", "EditUndo2", "EditDelete2"}) {
    SCOPED_TRACE(name);
    const QAction* action = Command(name);
    ASSERT_NE(action, nullptr);
    ASSERT_FALSE(action->icon().isNull());
    const QPixmap single = action->icon().pixmap(QSize(16, 16), 1.0);
    const QPixmap twice = action->icon().pixmap(QSize(16, 16), 2.0);
    ASSERT_EQ(twice.size(), QSize(32, 32));
    EXPECT_GT(DistanceFromUpscaled(twice.toImage(), single.toImage(), Qt::FastTransformation), 0.0);
    EXPECT_GT(DistanceFromUpscaled(twice.toImage(), single.toImage(), Qt::SmoothTransformation),
              2.0);
  }
}

TEST(ApplicationIcon, HasAPictureOfItsOwnForEverySizeAndDensity) {
  const QIcon icon = ApplicationIcon();
  for (const int size : {16, 24, 32, 48, 64, 128}) {
    for (const double scale : {1.0, 2.0}) {
      const int pixels = static_cast<int>(size * scale);
      if (pixels > 256) continue;
      SCOPED_TRACE(QStringLiteral("%1 at %2").arg(size).arg(scale).toStdString());
      const QPixmap pixmap = icon.pixmap(QSize(size, size), scale);
      ASSERT_EQ(pixmap.size(), QSize(pixels, pixels));
      const QImage drawn = QImage(QStringLiteral(":/icons/tirview-%1.png").arg(pixels));
      ASSERT_FALSE(drawn.isNull()) << "no picture of " << pixels << " pixels";
      EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
                drawn.convertToFormat(QImage::Format_ARGB32));
    }
  }
}

}  // namespace
}  // namespace tirview::ui
