#include "window/UnMain.h"

// The window's commands: the actions, the menus, the tool bar, the text area's context menu,
// the zoom, and the state of the edit commands.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <limits>

#include "about/UnAbSh.h"
#include "shared/ErrorDisplay.h"
#include "shared/WindowLook.h"
#include "text/TextArea.h"
#include "tirview/core/file/io_error.h"
#include "window/Command.h"
#include "window/SearchBar.h"
#include "window/GoToLine.h"
#include "window/MenuKeys.h"
#include "window/SaveJob.h"

namespace tirview::ui {
namespace {

// The text's zoom is kept beside the window's placement, in a group of its own: the font's
// height as the text area's font gives it, negative for pixels ("-13").
const QString kZoomGroup = QStringLiteral("Memo1");
const QString kFontHeight = QStringLiteral("FontHeight");

}  // namespace

void TForm1::CreateActions() {
  const QString file = QStringLiteral("Файл");

  FileOpen2 = MakeCommand(this, "FileOpen2", QStringLiteral("Открыть"), file,
                          "Open|Opens an existing file", CommandIcon("document-open", "open"));
  FileOpen2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(FileOpen2, &QAction::triggered, this, [this] {
    RunGuarded([this] {
      if (!SettleEdits()) return;
      const bool accepted = FileOpen1->Execute(this);
      KeyboardBack();
      if (accepted) FileOpen1Accept();
    });
  });

  FileSaveAs2 = MakeCommand(this, "FileSaveAs2", QStringLiteral("Сохранить как"), file,
                            "Save As|Saves the active file with a new name",
                            CommandIcon("document-save-as", "save"));
  FileSaveAs2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(FileSaveAs2, &QAction::triggered, this, &TForm1::RunSaveAs);

  Action1 = MakeCommand(this, "Action1", QStringLiteral("Стоп"), file, QString(),
                        CommandIcon("process-stop", "stop"));
  // Enabled only during a load; otherwise Esc goes on to whatever has the focus.
  Action1->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(Action1, &QAction::triggered, this, &TForm1::StopExecute);

  FileFollow1 = MakeCommand(this, "FileFollow1", QStringLiteral("Следить за файлом"), file,
                            "Follow|Shows records appended to the file as they come", QIcon());
  FileFollow1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  FileFollow1->setCheckable(true);
  FileFollow1->setChecked(follow_->Wanted());
  connect(FileFollow1, &QAction::toggled, this, &TForm1::SetFollowWanted);

  FileExit2 = MakeCommand(this, "FileExit2", QStringLiteral("Выход"), file,
                          "Exit|Quits the application", CommandIcon("application-exit", "exit"));
  connect(FileExit2, &QAction::triggered, this, &QWidget::close);

  CreateEditActions();

  Action2 =
      MakeCommand(this, "Action2", QStringLiteral("О программе"), QString(), QString(), QIcon());
  connect(Action2, &QAction::triggered, this, [this] { RunGuarded([this] { Action2Execute(); }); });
}

void TForm1::CreateEditActions() {
  const QString edit = QStringLiteral("Правка");

  // The six commands that act on the text area, one row each; an empty theme name means no
  // image.
  struct EditCommand {
    QAction* TForm1::*action;
    const char* name;
    const char* caption;
    const char* hint;
    const char* theme_icon;
    const char* own_icon;
    QKeyCombination shortcut;
    void (TextArea::*run)();
  };
  const EditCommand commands[] = {
      {&TForm1::EditCut2, "EditCut2", "Вырезать",
       "Cut|Cuts the selection and puts it on the Clipboard", "edit-cut", "cut",
       Qt::CTRL | Qt::Key_X, &TextArea::Cut},
      {&TForm1::EditCopy2, "EditCopy2", "Копировать",
       "Copy|Copies the selection and puts it on the Clipboard", "edit-copy", "copy",
       Qt::CTRL | Qt::Key_C, &TextArea::Copy},
      {&TForm1::EditPaste2, "EditPaste2", "Вставить", "Paste|Inserts Clipboard contents",
       "edit-paste", "paste", Qt::CTRL | Qt::Key_V, &TextArea::Paste},
      {&TForm1::EditSelectAll2, "EditSelectAll2", "Выделить все",
       "Select All|Selects the entire document", "", "", Qt::CTRL | Qt::Key_A,
       &TextArea::SelectAll},
      {&TForm1::EditUndo2, "EditUndo2", "Назад", "Undo|Reverts the last action", "edit-undo",
       "undo", Qt::CTRL | Qt::Key_Z, &TextArea::Undo},
      {&TForm1::EditDelete2, "EditDelete2", "Удалить", "Delete|Erases the selection", "edit-delete",
       "delete", Qt::Key_Delete, &TextArea::DeleteSelection},
  };
  for (const EditCommand& c : commands) {
    const QIcon icon = *c.theme_icon ? CommandIcon(c.theme_icon, c.own_icon) : QIcon();
    QAction* action = MakeCommand(this, c.name, QString::fromUtf8(c.caption), edit,
                                  QString::fromLatin1(c.hint), icon);
    action->setShortcut(QKeySequence(c.shortcut));
    connect(action, &QAction::triggered, this,
            [this, action, run = c.run] { RunEditCommand(action, run); });
    this->*c.action = action;
  }

  EditFind1 = MakeCommand(this, "EditFind1", QStringLiteral("Найти…"), edit,
                          "Find|Finds text in the document", QIcon());
  EditFind1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(EditFind1, &QAction::triggered, find_bar_, &SearchBar::Open);

  EditGoTo1 = MakeCommand(this, "EditGoTo1", QStringLiteral("Перейти к строке…"), edit,
                          "Go To Line|Moves the caret to a line by its number", QIcon());
  EditGoTo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(EditGoTo1, &QAction::triggered, this,
          [this] {
            RunGuarded([this] { GoToLine(Memo1, this); });
            KeyboardBack();
          });

  CreateFilterActions();

  // The state is kept current, so a shortcut is consumed only when its command can act; a
  // disabled one lets the key reach the text area (Del without a selection deletes the next
  // character).
  connect(Memo1, &TextArea::selectionChanged, this, &TForm1::UpdateEditCommands);
  connect(Memo1, &TextArea::textChanged, this, &TForm1::UpdateEditCommands);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &TForm1::UpdateEditCommands);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    NoteFocus(old, now);
    UpdateEditCommands();
  });
}

void TForm1::CreateZoomActions() {
  ViewZoomIn1 = MakeCommand(this, "ViewZoomIn1", QStringLiteral("Крупнее"), QString(),
                            "Zoom In|Makes the text larger", QIcon());
  // Ctrl+= is Ctrl++ without Shift, where + shares its key with =.
  ViewZoomIn1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal),
                             QKeySequence(Qt::CTRL | Qt::Key_Plus)});
  connect(ViewZoomIn1, &QAction::triggered, Memo1, &TextArea::ZoomIn);

  ViewZoomOut1 = MakeCommand(this, "ViewZoomOut1", QStringLiteral("Мельче"), QString(),
                             "Zoom Out|Makes the text smaller", QIcon());
  ViewZoomOut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  connect(ViewZoomOut1, &QAction::triggered, Memo1, &TextArea::ZoomOut);

  ViewZoomReset1 = MakeCommand(this, "ViewZoomReset1", QStringLiteral("Обычный размер"),
                               QString(), "Normal Size|Shows the text at its own size", QIcon());
  ViewZoomReset1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  connect(ViewZoomReset1, &QAction::triggered, Memo1, &TextArea::ZoomReset);

  // In no menu of the bar, which keeps its three items: the window itself holds them, so their
  // keys work wherever the focus is in it.
  addActions({ViewZoomIn1, ViewZoomOut1, ViewZoomReset1});
}

void TForm1::RestoreZoom(std::unique_ptr<PlacementStore> zoom) {
  zoom_store_ = zoom ? std::move(zoom) : MakeUserPlacementStore(kZoomGroup);
  RunGuarded([this] {
    bool number = false;
    const int height = zoom_store_->ReadString(kFontHeight).value_or(QString()).toInt(&number);
    // The stored height may be anything; the nearest zoom step is taken, and a positive one is
    // read as pixels too. The least int has no magnitude as an int: it is the largest one.
    if (!number || height == 0) return;
    Memo1->SetFontPixels(height == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                                   : std::abs(height));
  });
  // Only the user's zooms from now on are stored.
  connect(Memo1, &TextArea::zoomed, this, &TForm1::StoreZoom);
}

void TForm1::StoreZoom(int pixels) {
  RunGuarded([this, pixels] {
    zoom_store_->WriteString(kFontHeight, QString::number(-pixels));
    try {
      zoom_store_->Commit();
    } catch (const IoError& e) {
      // The store speaks of the window's placement, which it keeps too; this was the text's size.
      throw IoError(e.code(), QStringLiteral("Не могу сохранить размер шрифта: %1")
                                  .arg(zoom_store_->Location())
                                  .toStdString());
    }
  });
}

void TForm1::CreateTextMenu() {
  // The right button's menu in the text area holds the commands of "Правка" themselves.
  text_menu_ = new QMenu(Memo1);
  text_menu_->setObjectName("TextMenu");
  text_menu_->addActions({EditCut2, EditCopy2, EditPaste2, EditSelectAll2, EditUndo2, EditDelete2});
  text_menu_->addSeparator();
  text_menu_->addActions({EditFind1, EditGoTo1, EditFilter1, EditSummary1});
  text_menu_->addSeparator();
  text_menu_->addActions({ViewZoomIn1, ViewZoomOut1, ViewZoomReset1});
  connect(text_menu_, &QMenu::aboutToShow, this, &TForm1::UpdateEditCommands);
  connect(Memo1, &TextArea::contextMenuRequested, text_menu_,
          [this](const QPoint& at) { text_menu_->popup(at); });
}

void TForm1::CreateMenus() {
  MainMenuActionBar1 = menuBar();
  MainMenuActionBar1->setObjectName("MainMenuActionBar1");
  MainMenuActionBar1->setAccessibleName(QStringLiteral("Меню"));

  QMenu* file = MainMenuActionBar1->addMenu(QStringLiteral("Файл"));
  file->setObjectName("FileMenu");
  file->addActions({FileOpen2, FileSaveAs2, Action1, FileFollow1, FileExit2});

  edit_menu_ = MainMenuActionBar1->addMenu(QStringLiteral("Правка"));
  edit_menu_->setObjectName("EditMenu");
  edit_menu_->addActions({EditCut2, EditCopy2, EditPaste2, EditSelectAll2, EditUndo2, EditDelete2});
  edit_menu_->addSeparator();
  edit_menu_->addActions({EditFind1, EditGoTo1, EditFilter1, EditSummary1});
  connect(edit_menu_, &QMenu::aboutToShow, this, &TForm1::UpdateEditCommands);

  MainMenuActionBar1->addAction(Action2);
  ApplyMenuBarLook(MainMenuActionBar1);

  // F10 puts the keyboard on the bar as Alt alone does. The window holds the key, as it holds
  // the zoom keys, so that it works wherever the focus is in it.
  auto* menu_key = new QAction(this);
  menu_key->setObjectName("MenuKey1");
  menu_key->setShortcut(QKeySequence(Qt::Key_F10));
  connect(menu_key, &QAction::triggered, this, [this] { FocusMenuBar(MainMenuActionBar1); });
  addAction(menu_key);
}

void TForm1::CreateToolBar() {
  // The title is what a screen reader calls the bar; nothing else shows it (the bar neither
  // floats nor has a menu).
  ActionToolBar1 = addToolBar(QStringLiteral("Панель инструментов"));
  ActionToolBar1->setObjectName("ActionToolBar1");
  ActionToolBar1->setMovable(false);
  ActionToolBar1->setFloatable(false);
  ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ActionToolBar1->setIconSize(QSize(16, 16));
  ActionToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  ApplyBarLook(ActionToolBar1);
  ActionToolBar1->addActions({FileOpen2, FileSaveAs2, Action1, FileExit2});
  // The window shows no tool tips; the buttons would otherwise show their captions.
  for (QAction* action : ActionToolBar1->actions())
    if (QWidget* button = ActionToolBar1->widgetForAction(action)) button->installEventFilter(this);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void TForm1::StopExecute() {
  if (save_ != nullptr)
    save_->Cancel();
  else
    load_.SetStopRequested(true);
}

void TForm1::Action2Execute() {
  ShowAboutDialog(this);
  KeyboardBack();
}

// After a dialog the keyboard is the window's again, on the text area when the menu bar had it
// for the command (Alt, then О программе): Esc then stops the load the Open dialog started.
// Some window managers leave no window active once a dialog has gone.
void TForm1::KeyboardBack() {
  activateWindow();
  const QWidget* focus = focusWidget();
  if ((!focus || focus == MainMenuActionBar1) && Memo1->isVisible())
    Memo1->setFocus(Qt::OtherFocusReason);
}

// --- Edit commands --------------------------------------------------------------------------

// The menu bar takes the focus while it is worked from the keyboard (Alt, then the arrows);
// the commands still act on the text area that had the focus before.
void TForm1::NoteFocus(QWidget* old, QWidget* now) {
  if (now == MainMenuActionBar1) memo_before_menu_ = old == Memo1;
}

bool TForm1::EditTargetFocused() const {
  const QWidget* focus = focusWidget();
  return Memo1->isVisible() &&
         (focus == Memo1 || (focus == MainMenuActionBar1 && memo_before_menu_));
}

void TForm1::UpdateEditCommands() {
  const bool focused = EditTargetFocused();
  const bool selection = focused && Memo1->HasSelection();
  EditCut2->setEnabled(selection);
  EditCopy2->setEnabled(selection);
  EditDelete2->setEnabled(selection);
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  EditPaste2->setEnabled(focused && clip && clip->hasText());
  EditSelectAll2->setEnabled(focused && !Memo1->Document().IsEmpty());
  EditUndo2->setEnabled(focused && Memo1->Document().CanUndo());
  // Find and Go to line work from the find bar too, but not during a load.
  EditFind1->setEnabled(!Memo1->isHidden());
  EditGoTo1->setEnabled(!Memo1->isHidden());
  EditFilter1->setEnabled(!Memo1->isHidden());
  EditSummary1->setEnabled(!Memo1->isHidden());
}

void TForm1::RunEditCommand(QAction* action, void (TextArea::*command)()) {
  UpdateEditCommands();
  if (action->isEnabled()) (Memo1->*command)();
}

}  // namespace tirview::ui
