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

// The expected colour is written out as numbers, not asked of the program, so a changed palette
// fails here instead of agreeing with itself.
const QColor kBarColour(226, 225, 219);

class LookTest : public testing::MainWindowTest {};

TEST_F(LookTest, WindowsTakeTheButtonFaceAndTheBarsTheirOwnColour) {
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (const char* name : {"Form1", "FindBar", "Panel"}) {
    SCOPED_TRACE(name);
    QWidget* part = name == std::string("Form1") ? form.get() : form->findChild<QWidget*>(name);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->palette().color(QPalette::Window), face);
  }
  for (const char* name : {"MainMenuActionBar1", "ActionToolBar1"}) {
    SCOPED_TRACE(name);
    QWidget* bar = form->findChild<QWidget*>(name);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->palette().color(QPalette::Window), kBarColour);
    EXPECT_EQ(bar->palette().color(QPalette::Button), kBarColour);
  }
  QMessageBox box;
  EXPECT_EQ(box.palette().color(QPalette::Window), face);
}

// A desktop's palette: its window, text field and selection colours, the rest left to Qt.
QPalette DesktopPalette(QColor window, QColor text, QColor base, QColor highlight,
                        QColor highlighted_text, QColor inactive_highlight) {
  QPalette p(text, window, window.lighter(130), window.darker(130), window.darker(115), text,
             text, base, window);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, highlighted_text);
  p.setColor(QPalette::Inactive, QPalette::Highlight, inactive_highlight);
  p.setColor(QPalette::Disabled, QPalette::WindowText, window.lighter(160));
  return p;
}

// Under a dark or a high-contrast theme every text the program draws reads on what it is drawn
// on: the bars' fixed colour takes dark captions, the theme's own colours are kept where they
// read, and a selection shows in a control without the focus (Find's match while the bar has
// it) even where the theme draws such a selection in the text's own background.
TEST_F(LookTest, UnderDarkAndHighContrastThemesEveryTextReadsOnItsBackground) {
  struct Theme {
    const char* name;
    QPalette palette;
  };
  const Theme themes[] = {
      {"dark", DesktopPalette(QColor(49, 54, 59), QColor(239, 240, 241), QColor(35, 38, 41),
                              QColor(61, 174, 233), QColor(252, 252, 252), QColor(35, 38, 41))},
      {"high contrast", DesktopPalette(Qt::black, Qt::white, Qt::black, QColor(0, 255, 255),
                                       Qt::black, Qt::black)},
      {"light", DesktopPalette(QColor(239, 239, 239), Qt::black, Qt::white, QColor(48, 140, 198),
                               Qt::white, QColor(48, 140, 198))},
  };
  const QPalette desktop = QApplication::palette();
  for (const Theme& theme : themes) {
    SCOPED_TRACE(theme.name);
    QApplication::setPalette(theme.palette);
    const QPalette program = ProgramPalette();
    EXPECT_EQ(program.color(QPalette::Window), theme.palette.color(QPalette::Button));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      EXPECT_GE(ContrastRatio(program.color(group, QPalette::WindowText),
                              program.color(group, QPalette::Window)), kReadableContrast);
      EXPECT_GE(ContrastRatio(program.color(group, QPalette::ButtonText),
                              program.color(group, QPalette::Button)), kReadableContrast);
      EXPECT_GE(ContrastRatio(program.color(group, QPalette::Text),
                              program.color(group, QPalette::Base)), kReadableContrast);
      EXPECT_GE(ContrastRatio(program.color(group, QPalette::HighlightedText),
                              program.color(group, QPalette::Highlight)), kReadableContrast);
    }
    EXPECT_GT(ContrastRatio(program.color(QPalette::Inactive, QPalette::Highlight),
                            program.color(QPalette::Inactive, QPalette::Base)), 1.3);
    // The theme's own colours stay wherever they read.
    EXPECT_EQ(program.color(QPalette::Text), theme.palette.color(QPalette::Text));

    QApplication::setPalette(program);
    QWidget bar;
    ApplyBarLook(&bar);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText})
        EXPECT_GE(ContrastRatio(bar.palette().color(group, text), kBarColour), kReadableContrast);
  }
  QApplication::setPalette(desktop);
}

TEST(ReadableOn, KeepsAColourThatReadsElseMixesItTowardsBlackOrWhite) {
  EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(QColor(226, 225, 219), QColor(226, 225, 219)), 1.0);
  EXPECT_EQ(ReadableOn(kBarColour, QColor(20, 20, 120)), QColor(20, 20, 120));
  // Mixed towards black on a light colour, towards white on a dark one, just far enough.
  const QColor on_bar = ReadableOn(kBarColour, QColor(239, 240, 241));
  EXPECT_GE(ContrastRatio(on_bar, kBarColour), kReadableContrast);
  EXPECT_LT(on_bar.lightness(), 128);
  const QColor on_dark = ReadableOn(QColor(35, 38, 41), QColor(40, 90, 200), 7.0);
  EXPECT_GE(ContrastRatio(on_dark, QColor(35, 38, 41)), 7.0);
  EXPECT_GT(on_dark.blue(), on_dark.red());  // still a blue
  EXPECT_GE(ContrastRatio(ReadableOn(Qt::white, Qt::white), Qt::white), kReadableContrast);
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
  // The three buttons have different roles because a style may give each role a standard icon of
  // its own, and none of them may come through.
  for (QAbstractButton* button : box.buttons()) EXPECT_TRUE(button->icon().isNull());
}

TEST(CloseIcon, IsDrawnAtTheDensityItIsShownAt) {
  const QIcon icon = CloseIcon();
  for (const double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    // The size asked for is in logical pixels and the second argument is the density: 16 at 1.5
    // must come back as a pixmap of 24 by 24 that reports a ratio of 1.5.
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
  // Both pictures go to the same unpremultiplied format, so equal colours with equal alpha give
  // equal channel values whatever format they came in.
  const QImage a = image.convertToFormat(QImage::Format_ARGB32);
  // The aspect ratio is ignored so that `b` has exactly the size of `a` and the loops may read
  // both at the same x and y.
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
  // The sum is spread over four channels of each pixel: in a 2 by 2 image where one channel of one
  // pixel is off by 40, the result is 40 / 16 = 2.5. An empty `image` gives 0 / 0, a NaN, which
  // fails the callers' greater-than checks.
  return sum / (4.0 * a.width() * a.height());
}

// Each name serves twice: as the argument of `OwnCommandIcon` and as the stem of the resource
// `:/icons/<name>@2x.png`.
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
    // A `QIcon` may answer with a smaller pixmap than was asked for, so an icon with nothing but a
    // 16 pixel picture stops here, before the distances are measured.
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
      // Pictures are named by their real pixels, so 24 at density 2 and 48 at density 1 must both
      // give `tirview-48.png`, and 128 at density 2 needs the one of 256.
      const QImage drawn = QImage(QStringLiteral(":/icons/tirview-%1.png").arg(pixels));
      ASSERT_FALSE(drawn.isNull()) << "no picture of " << pixels << " pixels";
      EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
                drawn.convertToFormat(QImage::Format_ARGB32));
    }
  }
}

}  // namespace
}  // namespace tirview::ui
