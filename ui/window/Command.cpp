#include "window/Command.h"

#include <QAction>

namespace tirview::ui {

QAction* MakeCommand(QObject* owner, const char* name, const QString& caption,
                     const QString& category, const QString& hint, const QIcon& icon) {
  auto* action = new QAction(icon, caption, owner);
  action->setObjectName(QLatin1String(name));
  action->setProperty("category", category);
  // Hints are kept on the command but never shown: the window has no status line and no
  // tool tips, so the status tip is where they can stay unseen.
  action->setStatusTip(hint);
  action->setProperty("hint", hint);
  return action;
}

}  // namespace tirview::ui
