#pragma once
// The application-wide error display: every error escaping a handler ends up here.

#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace tirview::ui {

/// The message shown for an error text: a full stop is appended when the last character
/// sorts after '.'.
QString ErrorMessageText(const QString& text);

/// The window an error box belongs over: the active one, else the main window if shown.
QWidget* ErrorBoxOwner();

/// The box showing `message`: captioned with the application title, wide enough for the whole
/// caption, over ErrorBoxOwner().
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& message);

/// Shows `text` as a critical message box captioned with the application title.
void ShowErrorMessage(const QString& text);

/// Replaces what happens to a caught error (tests capture it); an empty function restores the
/// message box.
void SetErrorSink(std::function<void(const QString& text)> sink);

/// Reports the error currently being handled (call from inside a catch block).
void ReportCurrentException() noexcept;

/// Runs `handler`, reporting any error it raises instead of letting it escape into Qt.
template <typename F>
void RunGuarded(F&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ReportCurrentException();
  }
}

}  // namespace tirview::ui
