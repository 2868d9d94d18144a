#include "shared/WindowLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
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

 private:
  int bar_height_;
};

constexpr int kMenuBarHeight = 23;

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

void ApplyWindowLook(QWidget* window) {
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  window->setFont(WindowFont());
}

void ApplyBarLook(QWidget* bar) {
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, kBarColour);
  palette.setColor(QPalette::Button, kBarColour);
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

QIcon CommandIcon(const char* theme_name, const char* name) {
  EnsureResources();
  return QIcon::fromTheme(QLatin1String(theme_name),
                          QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name))));
}

QString ApplicationTitle() { return QString::fromUtf8(info::kTitle); }

QIcon ApplicationIcon() {
  EnsureResources();
  QIcon icon;
  for (int size : {16, 32, 48})
    icon.addFile(QStringLiteral(":/icons/tirview-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace tirview::ui
