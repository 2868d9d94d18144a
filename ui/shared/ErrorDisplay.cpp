#include "shared/ErrorDisplay.h"

#include <QApplication>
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

void ShowErrorMessage(const QString& text) {
  const QString message = ErrorMessageText(text);
  if (Sink()) {
    Sink()(message);
    return;
  }
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message,
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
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
