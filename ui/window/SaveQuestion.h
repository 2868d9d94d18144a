#pragma once
// The question asked before edited text would be lost: save it, let it go, or stay.

#include <functional>

class QWidget;

namespace tirview::ui {

/// The user's answer to "Сохранить изменения?".
enum class SaveChoice {
  kSave,     ///< Да: save the text first
  kDiscard,  ///< Нет: go on without saving
  kCancel,   ///< Отмена: leave everything as it was
};

/// How the main window asks; tests answer in its place.
using SaveQuestion = std::function<SaveChoice(QWidget* parent)>;

/// Asks "Сохранить изменения?" in a message box over `parent`: the application title as its
/// caption, the question icon, Да, Нет and Отмена; Esc or the close box mean Отмена.
SaveChoice AskToSaveChanges(QWidget* parent);

}  // namespace tirview::ui
