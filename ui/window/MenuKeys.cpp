#include "window/MenuKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace tirview::ui {

// Qt offers no call that puts a menu bar in its keyboard mode; the bar enters it when it sees
// Alt go down (the shortcut check of the key) and come up with nothing between. So F10 hands
// it exactly that, by the road real keys take: the window the bar watches.
void FocusMenuBar(QMenuBar* bar) {
  if (!bar || !bar->isVisible() || bar->actions().isEmpty()) return;
  QWidget* window = bar->window();
  QKeyEvent down(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
  QCoreApplication::sendEvent(window, &down);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &up);
}

}  // namespace tirview::ui
