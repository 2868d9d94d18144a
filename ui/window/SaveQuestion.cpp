/*
 * Shows a modal box with three buttons and turns the one pressed into a SaveChoice, which the
 * caller acts on; nothing is saved here.
 */
#include "window/SaveQuestion.h"

#include <QMessageBox>
#include <QPushButton>

#include "shared/WindowLook.h"

namespace tirview::ui {

SaveChoice AskToSaveChanges(QWidget* parent) {
  QMessageBox box(QMessageBox::Question, ApplicationTitle(), QStringLiteral("Сохранить изменения?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.setObjectName("SaveQuestion");
  // Named here rather than left to Qt's translation, which may be missing.
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
  // Enter takes the answer that keeps the edits.
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  FitCaption(&box);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return SaveChoice::kSave;
    case QMessageBox::No:
      return SaveChoice::kDiscard;
    // Cancel lands here, and so would any other result: without a clear Yes or No, everything
    // stays as it was.
    default:
      return SaveChoice::kCancel;
  }
}

}  // namespace tirview::ui
