#include "shared/WindowLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIconEngine>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "tirview/program_info.h"

// Resources compiled into a static library are not registered on their own.
static void RegisterIconResources() { Q_INIT_RESOURCE(icons); }

namespace tirview::ui {
namespace {

// Sizes were laid out at 96 dpi; a point is 1/72 inch.
constexpr double kDesignDpi = 96.0;

double PointsFromPixels(int pixels) { return pixels * 72.0 / kDesignDpi; }

const QColor kBarColour(226, 225, 219);
// The bars' captions replace a theme's text that does not read on the bars' colour by one that
// reads with room to spare: the smoothed strokes of the small font come out lighter.
constexpr double kBarTextContrast = 7.0;
// A disabled command's caption on the bars: plainly grey, yet 6.3:1 on their colour (the
// smoothed strokes of a small font come out lighter than their colour).
const QColor kBarDisabledText(80, 80, 80);

// The bar's items fill its designed height, so that the highlight of an open menu covers the
// whole bar instead of its upper part.
class MenuBarStyle final : public QProxyStyle {
 public:
  explicit MenuBarStyle(int bar_height) : bar_height_(bar_height) {}

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuBarItem) return result;
    const int edges = 2 * (pixelMetric(PM_MenuBarPanelWidth, nullptr, widget) +
                           pixelMetric(PM_MenuBarVMargin, nullptr, widget));
    result.setHeight(std::max(result.height(), bar_height_ - edges));
    return result;
  }

  // Alt pressed and released alone puts the keyboard on the bar, on every platform (arrows move
  // through it, Enter runs, Esc goes back), as Windows' own menu bars do.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }

 private:
  int bar_height_;
};

constexpr int kMenuBarHeight = 23;

// The program's own style: the platform's, except that dialog buttons carry no pictures (the
// question's Да and Нет had dated green and red ones).
class ProgramStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// Paints the close mark for each size asked for, in device pixels.
class CloseIconEngine final : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = mode == QIcon::Disabled ? QColor(160, 160, 160) : QColor(64, 64, 64);
    const double side = std::min(rect.width(), rect.height());
    QPen pen(ink, std::max(1.0, side / 9.0), Qt::SolidLine, Qt::RoundCap);
    painter->setPen(pen);
    const QRectF mark = QRectF(rect).adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28);
    painter->drawLine(mark.topLeft(), mark.bottomRight());
    painter->drawLine(mark.topRight(), mark.bottomLeft());
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // `size` is in device pixels already; `scale` is the density they are shown at.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), pixmap.size()), mode, state);
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  QIconEngine* clone() const override { return new CloseIconEngine; }
};

void EnsureResources() {
  static const bool registered = (RegisterIconResources(), true);
  (void)registered;
}

}  // namespace

int ScaledToScreen(int pixels) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : kDesignDpi;
  return static_cast<int>(std::lround(pixels * dpi / kDesignDpi));
}

QFont MemoFont(int pixels) {
  QFont font;
  // Liberation Mono has Courier New's metrics; any fixed-pitch font keeps the columns aligned.
  font.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono", "monospace"});
  font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
  font.setFixedPitch(true);
  font.setPointSizeF(PointsFromPixels(pixels));
  return font;
}

QFont BarFont() {
  QFont font;
  font.setFamilies({"Tahoma", "Liberation Sans", "DejaVu Sans", "sans-serif"});
  font.setPointSizeF(PointsFromPixels(11));
  return font;
}

QFont WindowFont() {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"});
  font.setPointSizeF(8);
  return font;
}

double ContrastRatio(const QColor& a, const QColor& b) {
  // Relative luminance of sRGB colours, the lighter over the darker, each with a little flare.
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& background, const QColor& preferred, double minimum) {
  if (ContrastRatio(background, preferred) >= minimum) return preferred;
  // Mixed towards black or white, whichever stands out more, until it reads: its hue stays.
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  const QColor far =
      ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
  for (int step = 1; step < 10; ++step) {
    const double t = step / 10.0;
    const QColor mixed = QColor::fromRgbF(
        float(preferred.redF() + (far.redF() - preferred.redF()) * t),
        float(preferred.greenF() + (far.greenF() - preferred.greenF()) * t),
        float(preferred.blueF() + (far.blueF() - preferred.blueF()) * t));
    if (ContrastRatio(background, mixed) >= minimum) return mixed;
  }
  return far;
}

namespace {

// Every text colour of the groups a person reads (the focused window's and the others') gets
// one that reads on the background it is drawn on; a theme's own is kept where it does.
void MakeTextsReadable(QPalette& palette) {
  struct Pair {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
  };
  constexpr Pair kPairs[] = {{QPalette::WindowText, QPalette::Window},
                             {QPalette::ButtonText, QPalette::Button},
                             {QPalette::Text, QPalette::Base},
                             {QPalette::HighlightedText, QPalette::Highlight}};
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    for (const Pair& p : kPairs)
      palette.setColor(group, p.text,
                       ReadableOn(palette.color(group, p.background), palette.color(group, p.text)));
}

// Themes that draw the selection of an unfocused control in the text's own background hide
// it (Find's match while its bar has the focus): it then takes the focused one's colours.
void KeepInactiveSelectionVisible(QPalette& palette) {
  constexpr double kVisible = 1.3;
  if (ContrastRatio(palette.color(QPalette::Inactive, QPalette::Highlight),
                    palette.color(QPalette::Inactive, QPalette::Base)) >= kVisible)
    return;
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
}

}  // namespace

QPalette ProgramPalette() {
  QPalette palette = QApplication::palette();
  // Windows and dialogs take the desktop's button-face colour as their background.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Button));
  KeepInactiveSelectionVisible(palette);
  MakeTextsReadable(palette);
  return palette;
}

void ApplyProgramLook() {
  QApplication::setStyle(new ProgramStyle);
  QApplication::setPalette(ProgramPalette());
  // Dialogs, message boxes and the find bar take the windows' font, as the main window does.
  QApplication::setFont(WindowFont());
}

QIcon CloseIcon() { return QIcon(new CloseIconEngine); }

void ApplyWindowLook(QWidget* window) {
  QPalette palette = window->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Button));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  window->setFont(WindowFont());
}

// The bars keep their own fixed colour whatever the theme, so their captions take colours
// that read on it: the theme's where they do (a light theme's dark text), else black.
void ApplyBarLook(QWidget* bar) {
  QPalette palette = bar->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, kBarColour);
    palette.setColor(group, QPalette::Button, kBarColour);
    for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText})
      palette.setColor(group, text,
                       ReadableOn(kBarColour, palette.color(group, text), kBarTextContrast));
  }
  palette.setColor(QPalette::Disabled, QPalette::Window, kBarColour);
  palette.setColor(QPalette::Disabled, QPalette::Button, kBarColour);
  for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, text, kBarDisabledText);
  bar->setPalette(palette);
  bar->setAutoFillBackground(true);
}

void ApplyMenuBarLook(QMenuBar* bar) {
  const int height = ScaledToScreen(kMenuBarHeight);
  auto* style = new MenuBarStyle(height);
  style->setParent(bar);
  bar->setStyle(style);
  bar->setFont(BarFont());
  bar->setFixedHeight(height);
  ApplyBarLook(bar);
  // A drop-down menu is a window of its own and would take the application's font.
  for (QAction* action : bar->actions())
    if (QMenu* menu = action->menu()) menu->setFont(BarFont());
}

void FitCaption(QDialog* dialog) {
  // Title bars use a bolder font than the dialog's own; the buttons and the icon take the rest.
  // A spacer, because message boxes set their own size whatever their minimum width.
  const int width = QFontMetrics(dialog->font()).horizontalAdvance(dialog->windowTitle()) * 5 / 4 +
                    ScaledToScreen(120);
  auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
  else if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout()))
    box->addItem(spacer);
  else
    delete spacer;
}

QIcon OwnCommandIcon(const char* name) {
  EnsureResources();
  // Both sizes under their own names: Qt takes the larger one wherever a 16 x 16 picture covers
  // more than 16 x 16 device pixels, whatever the density was when the icon was made.
  const QString base = QStringLiteral(":/icons/") + QLatin1String(name);
  QIcon icon;
  icon.addFile(base + QStringLiteral(".png"), QSize(16, 16));
  icon.addFile(base + QStringLiteral("@2x.png"), QSize(32, 32));
  return icon;
}

QIcon CommandIcon(const char* theme_name, const char* name) {
  // A desktop theme's icons are drawn for every size and density it has, so one comes first.
  return QIcon::fromTheme(QLatin1String(theme_name), OwnCommandIcon(name));
}

QString ApplicationTitle() { return QString::fromUtf8(info::kTitle); }

QIcon ApplicationIcon() {
  EnsureResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 96, 128, 256})
    icon.addFile(QStringLiteral(":/icons/tirview-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace tirview::ui
