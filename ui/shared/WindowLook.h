#pragma once
// Fonts, colours, sizes and images of the windows.

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>

class QDialog;
class QMenuBar;
class QWidget;

namespace tirview::ui {

/// `pixels` at 96 dots per inch, scaled to the primary screen's logical density.
int ScaledToScreen(int pixels);

/// The text area's font: Courier New at `pixels` (13 unless zoomed) at 96 dpi, or another
/// fixed-pitch font of that size.
QFont MemoFont(int pixels = 13);

/// The bars' font: Tahoma at 11 pixels, with fallbacks.
QFont BarFont();

/// The windows' font: MS Sans Serif at 8 points, with fallbacks.
QFont WindowFont();

/// The contrast a text needs on its background to read: 4.5 to 1.
inline constexpr double kReadableContrast = 4.5;

/// The contrast of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

/// `preferred` when it reads on `background` (`minimum` or more), else `preferred` mixed
/// towards black or white, whichever reads better, until it does.
QColor ReadableOn(const QColor& background, const QColor& preferred,
                  double minimum = kReadableContrast);

/// The whole program's look, set once before any window is made: one palette, the window font
/// for every window and dialog, and dialog buttons with captions only.
void ApplyProgramLook();

/// The palette every window shares: the desktop's, with the button face as the windows'
/// background, every text in a colour that reads on its background and a selection that shows
/// in a control without the focus.
QPalette ProgramPalette();

/// A close mark ("×") drawn at whatever size and density it is shown, so it is sharp at every
/// scale.
QIcon CloseIcon();

/// The desktop's button-face colour as background and the window font for a top-level window.
void ApplyWindowLook(QWidget* window);

/// The menu bar's and tool bar's colour scheme (highlight and unused colour 226, 225, 219), with
/// captions in colours that read on it.
void ApplyBarLook(QWidget* bar);

/// The menu bar's font, colours and height (23 pixels at 96 dpi, its items as tall), and the same
/// font for its drop-down menus.
void ApplyMenuBarLook(QMenuBar* bar);

/// Widens a small dialog, once its layout is built, so the window manager shows its whole
/// caption beside the title bar's buttons instead of shortening it.
void FitCaption(QDialog* dialog);

/// Our own image `name` for a command: 16 x 16, and 32 x 32 for screens of double density.
QIcon OwnCommandIcon(const char* name);

/// The desktop theme's icon `theme_name`, else OwnCommandIcon(`name`).
QIcon CommandIcon(const char* theme_name, const char* name);

/// The program's title: the main window's caption and the error display's.
QString ApplicationTitle();

/// The program's own icon, drawn for every size from 16 to 256 pixels.
QIcon ApplicationIcon();

}  // namespace tirview::ui
