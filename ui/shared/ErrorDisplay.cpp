#include "shared/ErrorDisplay.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include "shared/WindowLook.h"

namespace tirview::ui {
namespace {

std::function<void(const QString&)>& Sink() {
  static std::function<void(const QString&)> sink;
  return sink;
}

QString TextOfCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    // Our errors carry UTF-8 texts (the loader's Russian messages among them).
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Неизвестная ошибка");
  }
}

}  // namespace

QString ErrorMessageText(const QString& text) {
  // "Файл не найден" gains a full stop; a text ending in '.', ')' or '!' keeps its own end.
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
  return text;
}

QWidget* ErrorBoxOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  // No window of ours is active yet (an error while the first file loads at start-up) or any
  // more: the box still belongs over the main window rather than the middle of the screen.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && qobject_cast<QMainWindow*>(window)) return window;
  return nullptr;
}

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& message) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, ApplicationTitle(), message,
                                           QMessageBox::Ok, ErrorBoxOwner());
  box->setObjectName("ErrorBox");
  FitCaption(box.get());
  return box;
}

void ShowErrorMessage(const QString& text) {
  const QString message = ErrorMessageText(text);
  if (Sink()) {
    Sink()(message);
    return;
  }
  MakeErrorBox(message)->exec();
}

void SetErrorSink(std::function<void(const QString& text)> sink) { Sink() = std::move(sink); }

void ReportCurrentException() noexcept {
  try {
    ShowErrorMessage(TextOfCurrentException());
  } catch (...) {
    // The display itself failed (out of memory, say): nothing sensible is left to do.
  }
}

}  // namespace tirview::ui
