#include "window/GoToLine.h"

#include <QInputDialog>
#include <algorithm>
#include <climits>

#include "text/TextArea.h"
#include "shared/WindowLook.h"

namespace tirview::ui {

void GoToLine(TextArea* area, QWidget* parent) {
  const auto last = static_cast<int>(std::min<std::int64_t>(area->Document().LineCount(), INT_MAX));
  const auto current =
      static_cast<int>(std::min<std::int64_t>(area->CaretState().position.line + 1, last));
  QInputDialog dialog(parent);
  dialog.setObjectName("GoToLine");
  dialog.setWindowTitle(QStringLiteral("Перейти к строке"));
  dialog.setLabelText(QStringLiteral("Номер строки (1–%1):").arg(last));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(1, last);
  dialog.setIntValue(current);
  // Named here rather than left to Qt's translation, which may be missing.
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Отмена"));
  FitCaption(&dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const TextPosition start{dialog.intValue() - 1, 0};
  area->Select(start, start);
  area->setFocus();
}

}  // namespace tirview::ui
