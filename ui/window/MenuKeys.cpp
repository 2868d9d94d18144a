#include "window/MenuKeys.h"

#include <QMenuBar>

namespace tirview::ui {

// Qt offers no call that puts a menu bar in the keyboard mode Alt gives it; opening its first
// menu is the nearest it offers: the arrows move through the menu and across the bar, Enter
// runs a command, Esc closes the menu and leaves the bar's item highlighted, a second Esc goes
// back to the control that had the focus.
void FocusMenuBar(QMenuBar* bar) {
  if (!bar || !bar->isVisible() || bar->actions().isEmpty()) return;
  bar->setActiveAction(bar->actions().front());
}

}  // namespace tirview::ui
