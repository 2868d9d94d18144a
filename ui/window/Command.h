#pragma once
// A command of the main window: an action with its name, caption, category and hint.

#include <QIcon>
#include <QString>

class QAction;
class QObject;

namespace tirview::ui {

/// A new action owned by `owner`, named `name`, with its caption, its category ("Файл",
/// "Правка") and its hint kept but never shown.
QAction* MakeCommand(QObject* owner, const char* name, const QString& caption,
                     const QString& category, const QString& hint, const QIcon& icon);

}  // namespace tirview::ui
