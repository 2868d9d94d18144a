#include "window/UnMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "about/UnAbSh.h"
#include "placement/FormStorage.h"
#include "shared/ErrorDisplay.h"
#include "shared/WindowLook.h"
#include "text/TextArea.h"
#include "tirview/core/file/io_error.h"
#include "tirview/platform/file_path.h"
#include "tirview/platform/memory_reserve.h"
#include "tirview/platform/regional_settings.h"
#include "window/FileDrop.h"
#include "window/FilterPane.h"
#include "window/SearchBar.h"
#include "window/GoToLine.h"
#include "window/SaveJob.h"
#include "window/SaveText.h"

namespace tirview::ui {
namespace {

// The settings group beside the placement's "TForm1" that keeps whether the file is followed.
const QString kFollowGroup = QStringLiteral("FileFollow");
const QString kFollowValue = QStringLiteral("Enabled");
const QString kFollowEnded = QStringLiteral("Файл изменён: слежение остановлено");

// The window's outer size at 96 dots per inch.
constexpr QSize kDesignSize(654, 365);

// The text's zoom is kept beside the window's placement, in a group of its own: the font's
// height as the text area's font gives it, negative for pixels ("-13").
const QString kZoomGroup = QStringLiteral("Memo1");
const QString kFontHeight = QStringLiteral("FontHeight");

// How often the window looks at a running save, and how long a save runs before its
// progress shows: a save of a moment never flashes the strip.
constexpr int kSaveTickMs = 10;
constexpr qint64 kSaveMomentMs = 200;

// What telling the user that memory ran out takes at most: the message box, its fonts and
// the repaint of the window behind it.
constexpr std::size_t kMemoryReserveBytes = std::size_t{32} << 20;
// Address space left free during a load for the threads painting may start.
constexpr std::size_t kPaintingHeadroomBytes = std::size_t{32} << 20;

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

}  // namespace

TForm1::TForm1(QWidget* parent, std::unique_ptr<FileNameDialog> open,
               std::unique_ptr<FileNameDialog> save, std::unique_ptr<PlacementStore> placement,
               std::unique_ptr<PlacementStore> zoom,
               std::unique_ptr<PlacementStore> follow_settings)
    : QMainWindow(parent),
      FileOpen1(open ? std::move(open) : MakeStandardFileDialog(FileDialogKind::Open)),
      FileSaveAs1(save ? std::move(save) : MakeStandardFileDialog(FileDialogKind::Save)),
      zoom_store_(zoom ? std::move(zoom) : MakeUserPlacementStore(kZoomGroup)),
      settings_(platform::ReadRegionalSettings()),
      // Posted, so the settings are read once the system's broadcast has been delivered,
      // by the same road as Qt's own announcement.
      settings_watch_([this] { QCoreApplication::postEvent(this, new QEvent(QEvent::LocaleChange)); }) {
  setObjectName("Form1");
  setWindowTitle(ApplicationTitle());
  ApplyWindowLook(this);
  CreateCentralArea();
  CreateFollow(follow_settings ? std::move(follow_settings)
                               : MakeUserPlacementStore(kFollowGroup));
  CreateActions();
  CreateZoomActions();
  CreateTextMenu();
  CreateMenus();
  CreateToolBar();
  FormStorage_ = new FormStorage(this, std::move(placement));
  RestoreZoom();
  platform::KeepMemoryReserve(kMemoryReserveBytes);
  FormCreate();
}

TForm1::~TForm1() {
  // QWidget's own destructor still moves the focus and empties the text area; by then this
  // object is no longer a TForm1, so nothing may call back into it.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
  disconnect(Memo1, nullptr, this, nullptr);
  Memo1->viewport()->removeEventFilter(this);
  // The filter's lines watch the text area's document: they go while it is still there.
  delete filter_bar_;
  delete filter_pane_;
  if (edit_menu_) disconnect(edit_menu_, nullptr, this, nullptr);
  if (text_menu_) disconnect(text_menu_, nullptr, this, nullptr);
}

void TForm1::CreateCentralArea() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Memo1 = new TextArea(central);
  Memo1->setObjectName("Memo1");
  // Hidden during a load, the text area keeps its place, so the progress strip stays at the
  // bottom of the window.
  QSizePolicy keep_place = Memo1->sizePolicy();
  keep_place.setRetainSizeWhenHidden(true);
  Memo1->setSizePolicy(keep_place);
  layout->addWidget(Memo1, 2);

  // The filter's lines show between the text area and the bars, a third of the room.
  filter_pane_ = new FilterPane(Memo1->Document(), central);
  layout->addWidget(filter_pane_, 1);
  filter_bar_ = new SearchBar(SearchBar::Mode::kFilter, Memo1, filter_pane_, central);
  layout->addWidget(filter_bar_);

  find_bar_ = new SearchBar(SearchBar::Mode::kFind, Memo1, nullptr, central);
  layout->addWidget(find_bar_);

  Panel = new QFrame(central);
  Panel->setObjectName("Panel");
  Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel->setFixedHeight(ScaledToScreen(18));
  auto* panel_layout = new QVBoxLayout(Panel);
  panel_layout->setContentsMargins(1, 1, 1, 1);
  ProgressBar = new QProgressBar(Panel);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();
  panel_layout->addWidget(ProgressBar);
  strip_note_ = new QLabel(Panel);
  strip_note_->setObjectName("StripNote");
  strip_note_->hide();
  panel_layout->addWidget(strip_note_);
  // At the bottom even while the text area is hidden during a load.
  layout->addWidget(Panel, 0, Qt::AlignBottom);

  setCentralWidget(central);
  Memo1->setFocus();
  setAcceptDrops(true);
  // The text area would take a dragged file's name as text; the window opens the file.
  Memo1->viewport()->installEventFilter(this);
}

void TForm1::CreateActions() {
  const QString file = QStringLiteral("Файл");

  FileOpen2 = MakeCommand(this, "FileOpen2", QStringLiteral("Открыть"), file,
                          "Open|Opens an existing file", CommandIcon("document-open", "open"));
  FileOpen2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(FileOpen2, &QAction::triggered, this, [this] {
    RunGuarded([this] {
      if (SettleEdits() && FileOpen1->Execute(this)) FileOpen1Accept();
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
          [this] { RunGuarded([this] { GoToLine(Memo1, this); }); });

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

void TForm1::RestoreZoom() {
  RunGuarded([this] {
    bool number = false;
    const int height = zoom_store_->ReadString(kFontHeight).value_or(QString()).toInt(&number);
    // The stored height may be anything; the nearest zoom step is taken, and a positive one is
    // read as pixels too.
    if (number && height != 0) Memo1->SetFontPixels(std::abs(height));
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
  text_menu_->addActions({EditFind1, EditGoTo1, EditFilter1});
  text_menu_->addSeparator();
  text_menu_->addActions({ViewZoomIn1, ViewZoomOut1, ViewZoomReset1});
  connect(text_menu_, &QMenu::aboutToShow, this, &TForm1::UpdateEditCommands);
  connect(Memo1, &TextArea::contextMenuRequested, text_menu_,
          [this](const QPoint& at) { text_menu_->popup(at); });
}

void TForm1::CreateMenus() {
  MainMenuActionBar1 = menuBar();
  MainMenuActionBar1->setObjectName("MainMenuActionBar1");

  QMenu* file = MainMenuActionBar1->addMenu(QStringLiteral("Файл"));
  file->setObjectName("FileMenu");
  file->addActions({FileOpen2, FileSaveAs2, Action1, FileFollow1, FileExit2});

  edit_menu_ = MainMenuActionBar1->addMenu(QStringLiteral("Правка"));
  edit_menu_->setObjectName("EditMenu");
  edit_menu_->addActions({EditCut2, EditCopy2, EditPaste2, EditSelectAll2, EditUndo2, EditDelete2});
  edit_menu_->addSeparator();
  edit_menu_->addActions({EditFind1, EditGoTo1, EditFilter1});
  connect(edit_menu_, &QMenu::aboutToShow, this, &TForm1::UpdateEditCommands);

  MainMenuActionBar1->addAction(Action2);
  ApplyMenuBarLook(MainMenuActionBar1);
}

void TForm1::CreateToolBar() {
  ActionToolBar1 = addToolBar(QStringLiteral("ActionToolBar1"));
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

void TForm1::FormCreate() {
  Action1->setEnabled(false);
  UpdateEditCommands();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) return true;
  if (watched == Memo1->viewport() && HandleFileDrag(event)) return true;
  return QMainWindow::eventFilter(watched, event);
}

bool TForm1::event(QEvent* event) {
  // Regional settings are read again when they change; lines already shown stay as they are.
  if (event->type() == QEvent::LocaleChange) settings_ = platform::ReadRegionalSettings();
  if (HandleFileDrag(event)) return true;
  return QMainWindow::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The stored placement, applied as the window is shown, replaces the centring.
  if (!placed_) {
    placed_ = true;
    if (!FormStorage_->Applied()) PlaceAtStart();
    // The file named on the command line loads once the window is up.
    if (!start_files_.isEmpty())
      QTimer::singleShot(0, this, [this] { OpenNamed(std::exchange(start_files_, QStringList())); });
  }
}

void TForm1::PlaceAtStart() {
  // Outer size 654 x 365 at 96 dpi, centred on the screen by its outer rectangle and never
  // larger than the screen's usable area (a dense screen may be smaller than that).
  const QSize size(ScaledToScreen(kDesignSize.width()), ScaledToScreen(kDesignSize.height()));
  const QScreen* s = screen();
  FormStorage_->PlaceFrame(s ? CentredFrame(size, s->availableGeometry())
                             : QRect(frameGeometry().topLeft(), size));
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing during a save waits for it, so that what it writes is not lost.
  if (save_ != nullptr) {
    close_after_save_ = true;
    event->ignore();
    return;
  }
  // Closing during a load stops it first; the window closes once the load has returned.
  if (load_.IsRunning()) {
    load_.RequestClose();
    event->ignore();
    return;
  }
  if (!SettleEdits()) {
    event->ignore();
    return;
  }
  event->accept();
  RunGuarded([this] { FormStorage_->CloseGranted(); });
}

// A file dragged anywhere on the window, the text area included, opens when it is dropped;
// the text area takes dragged text itself.
bool TForm1::HandleFileDrag(QEvent* event) {
  if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
      event->type() != QEvent::Drop)
    return false;
  auto* drag = static_cast<QDropEvent*>(event);
  const QStringList file_names = DroppedFileNames(drag->mimeData());
  if (file_names.isEmpty() || !(drag->possibleActions() & Qt::CopyAction)) return false;
  // During a save, as Открыть, a file is not taken.
  if (save_ != nullptr) {
    drag->ignore();
    return true;
  }
  drag->setDropAction(Qt::CopyAction);
  drag->accept();
  // Opened once the drop is over: the program it came from waits for the drop to end, and a
  // load or the question about edits may take a while.
  if (event->type() == QEvent::Drop)
    QTimer::singleShot(0, this, [this, file_names] { OpenNamed(file_names); });
  return true;
}

// --- Commands -------------------------------------------------------------------------------

bool TForm1::IsModified() const {
  // A load's lines are not edits; the load's end takes the text as it is then.
  return !load_.IsRunning() && Memo1->Document().IsModified();
}

// Edits are not lost unasked: true when there are none, they were saved, or the user lets
// them go.
bool TForm1::SettleEdits() {
  if (!IsModified()) return true;
  switch (ask_save_(this)) {
    case SaveChoice::kSave:
      return RunSaveAs();
    case SaveChoice::kDiscard:
      return true;
    case SaveChoice::kCancel:
      break;
  }
  return false;
}

void TForm1::OpenNamed(const QStringList& file_names) {
  if (save_ != nullptr) return;
  RunGuarded([this, &file_names] {
    if (!SettleEdits()) return;
    FileOpen1->SetFileNames(file_names);
    FileOpen1Accept();
  });
}

bool TForm1::RunSaveAs() {
  bool saved = false;
  RunGuarded([this, &saved] {
    if (!FileSaveAs1->Execute(this)) return;
    try {
      FileSaveAs1Accept();
      saved = true;
    } catch (const SaveCancelled&) {
      // The user ended it: nothing to tell, and nothing is saved.
    }
  });
  return saved;
}

void TForm1::FileOpen1Accept() {
  // Open during a load: the running load stops, then the newly chosen file loads, instead of a
  // second load running inside the first and mixing their lines.
  if (load_.IsRunning()) {
    load_.RequestReopen();
    return;
  }
  // A load that got as far as emptying the text leaves it as loaded, stopped or not, which
  // the document takes for saved; one that failed before leaves it as it was, edits and all.
  do {
    RunLoadReported();
  } while (load_.TakeReopen() && !load_.ClosePending());
  if (load_.TakeClose()) close();
}

// A load that ran out of memory stops with the lines read so far; the reserve given back
// when memory ran out leaves room to tell the user.
void TForm1::RunLoadReported() {
  // Memory that ran out elsewhere since is set aside again first, if there is room now.
  platform::KeepMemoryReserve(kMemoryReserveBytes);
  try {
    RunLoad();
  } catch (const IoError& error) {
    if (error.code() == io_code::kOutOfMemory)
      ReportOutOfMemory();
    else
      ReportCurrentException();
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  } catch (...) {
    ReportCurrentException();
  }
  platform::KeepMemoryReserve(kMemoryReserveBytes);
}

void TForm1::ReportOutOfMemory() noexcept {
  try {
    ShowErrorMessage(QString::fromStdString(IoErrorText(io_code::kOutOfMemory)));
    return;
  } catch (...) {
    // Not even the message fits: the lines go, so that it can be shown.
  }
  try {
    Memo1->Document().Clear();
    SetLinesVisible(true);
    ShowErrorMessage(QString::fromStdString(IoErrorText(io_code::kOutOfMemory)));
  } catch (...) {
    // Nothing sensible is left to do; the window stays as it is.
  }
}

void TForm1::RunLoad() {
  const LoadState::Running running(load_);
  shown_progress_ = -1;
  follow_->LoadStarting();
  load_end_.reset();
  SetStripNote({});
  LoadBufferFile(*this);
  // Following goes on from the load's last record, with the settings lines are made with now.
  follow_formatter_ = std::make_shared<const RecordLineFormatter>(settings_);
  follow_->LoadEnded(std::exchange(load_end_, std::nullopt), load_.StopRequested());
}

void TForm1::FileSaveAs1Accept() {
  // The text as it is now is saved (during a load, every record read so far); edits made
  // while it is written stay in the text area as edits not saved yet.
  TextDocument& doc = Memo1->Document();
  const std::uint64_t revision = doc.Revision();
  SaveJob job(FileSaveAs1->FileName(), doc.Snapshot({{0, 0}, doc.End()}), loaded_files_);
  WaitForSave(job);
  job.Result();
  // Edited meanwhile, the text is not the one saved.
  if (doc.Revision() == revision) doc.MarkSaved();
}

// The save runs on threads of its own; the window waits for it in an event loop of its own,
// as a dialog would, so that it repaints and answers, and Стоп or Esc cancel it. A load
// the save was chosen during goes on once the save has ended.
void TForm1::WaitForSave(SaveJob& job) {
  save_ = &job;
  FileOpen2->setEnabled(false);
  FileSaveAs2->setEnabled(false);
  Action1->setEnabled(true);
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(kSaveTickMs);
  connect(&tick, &QTimer::timeout, &loop, [this, &job, &loop, &clock] {
    if (job.Finished()) return loop.quit();
    if (clock.elapsed() < kSaveMomentMs) return;
    ProgressBar->setValue(job.Percent());
    ProgressBar->setVisible(true);
  });
  tick.start();
  if (!job.Finished()) loop.exec();
  EndSaving();
}

// Back to how the window was before the save, a load under it included.
void TForm1::EndSaving() {
  save_ = nullptr;
  FileOpen2->setEnabled(true);
  FileSaveAs2->setEnabled(true);
  Action1->setEnabled(load_.IsRunning());
  ProgressBar->setValue(std::max(shown_progress_, 0));
  ProgressBar->setVisible(load_.IsRunning());
  if (std::exchange(close_after_save_, false))
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) close();
    });
}

void TForm1::StopExecute() {
  if (save_ != nullptr)
    save_->Cancel();
  else
    load_.SetStopRequested(true);
}

void TForm1::Action2Execute() { ShowAboutDialog(this); }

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
}

void TForm1::RunEditCommand(QAction* action, void (TextArea::*command)()) {
  UpdateEditCommands();
  if (action->isEnabled()) (Memo1->*command)();
}

// --- Filtering ------------------------------------------------------------------------------

void TForm1::CreateFilterActions() {
  EditFilter1 = MakeCommand(this, "EditFilter1", QStringLiteral("Фильтр…"), QStringLiteral("Правка"),
                            "Filter|Lists the lines that contain a text", QIcon());
  EditFilter1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  connect(EditFilter1, &QAction::triggered, filter_bar_, &SearchBar::Open);

  FilterSave1 = new QAction(QStringLiteral("Сохранить строки…"), this);
  FilterSave1->setObjectName("FilterSave1");
  connect(FilterSave1, &QAction::triggered, this, &TForm1::SaveFilteredLines);
  QMenu* menu = filter_pane_->ContextMenu();
  QAction* copy = menu->addAction(QStringLiteral("Копировать"), filter_pane_, &FilterPane::Copy);
  copy->setObjectName("FilterCopy1");
  QAction* all = menu->addAction(QStringLiteral("Выделить все"), filter_pane_, &FilterPane::SelectAll);
  all->setObjectName("FilterSelectAll1");
  menu->addSeparator();
  menu->addAction(FilterSave1);

  // Records that grow the followed file wait while a search or a filter reads the document,
  // and while a save's threads read its records.
  follow_->SetBusyTest([this] {
    return find_bar_->IsRunning() || filter_bar_->IsRunning() || IsSaving();
  });
}

void TForm1::SaveFilteredLines() {
  RunGuarded([this] {
    if (!lines_dialog_) lines_dialog_ = MakeStandardFileDialog(FileDialogKind::Save);
    if (!lines_dialog_->Execute(this)) return;
    SaveTextLines(lines_dialog_->FileName(), Memo1->Document(), filter_pane_->Lines(), loaded_files_);
  });
}

// --- Following the file ---------------------------------------------------------------------

void TForm1::CreateFollow(std::unique_ptr<PlacementStore> settings) {
  follow_settings_ = std::move(settings);
  follow_ = new FileFollow([this](std::span<const RawRecord> records) { AddFollowedRecords(records); },
                           [this] { FollowedFileChanged(); }, this);
  std::optional<QString> stored;
  RunGuarded([this, &stored] { stored = follow_settings_->ReadString(kFollowValue); });
  follow_->SetWanted(stored == QStringLiteral("1"));
}

void TForm1::SetFollowWanted(bool wanted) {
  follow_->SetWanted(wanted);
  if (follow_->IsFollowing()) SetStripNote({});
  RunGuarded([this, wanted] {
    follow_settings_->WriteString(kFollowValue, wanted ? QStringLiteral("1") : QStringLiteral("0"));
    follow_settings_->Commit();
  });
}

bool TForm1::IsFollowing() const { return follow_->IsFollowing(); }

QString TForm1::StripNote() const { return strip_note_->text(); }

void TForm1::SetStripNote(const QString& note) {
  strip_note_->setText(note);
  strip_note_->setVisible(!note.isEmpty());
}

// Appended records are not edits: the document keeps a text as saved so. Whatever shows the
// text hears of them from the document.
void TForm1::AddFollowedRecords(std::span<const RawRecord> records) {
  Memo1->Document().AddRecordsAfterRecords(records, follow_formatter_);
}

void TForm1::FollowedFileChanged() { SetStripNote(kFollowEnded); }

// --- The loader's window operations ----------------------------------------------------------

std::filesystem::path TForm1::OpenFileName() { return platform::FilePath(FileOpen1->FileName()); }

std::vector<std::filesystem::path> TForm1::OpenFileNames() {
  std::vector<std::filesystem::path> paths;
  for (const QString& name : FileOpen1->FileNames()) paths.push_back(platform::FilePath(name));
  return paths;
}

// The file is open by now: the text holds its lines from here on.
void TForm1::FileStarting(std::size_t, const std::filesystem::path& path) {
  loaded_files_.push_back(path);
  file_starts_.push_back(Memo1->Document().RecordCount());
  ShowFileCount();
}

// Several files loaded as one text say so in the title; one file keeps the program's title.
void TForm1::ShowFileCount() {
  const auto files = static_cast<qsizetype>(loaded_files_.size());
  setWindowTitle(files > 1 ? QStringLiteral("%1 — файлов: %2").arg(ApplicationTitle()).arg(files)
                           : ApplicationTitle());
}

void TForm1::LoadEnded(const BufferFile& file) {
  // Asked while the file is still open, so the name leads to the file just read: the last.
  const std::filesystem::path path = loaded_files_.back();
  load_end_ = FollowedFile{{path, file.PositionInRecords()}, platform::FileIdOf(path)};
}

void TForm1::SetStopEnabled(bool enabled) { Action1->setEnabled(enabled); }

void TForm1::ClearLines() {
  loaded_files_.clear();
  file_starts_.clear();
  Memo1->Document().Clear();
}

void TForm1::AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) {
  // The document keeps the record itself; the text area follows once it is shown again.
  Memo1->Document().AppendRecord(raw, formatter);
}

void TForm1::AppendRecords(std::span<const RawRecord> records,
                           const SharedLineFormatter& formatter) {
  Memo1->Document().AppendRecords(records, formatter);
}

// Events are handled only when the clock is read, so the records until then go in at once.
std::size_t TForm1::RecordsBeforeEvents() {
  return static_cast<std::size_t>(load_.RecordsBeforeClock());
}

void TForm1::SetLinesVisible(bool visible) {
  Memo1->setVisible(visible);
  if (visible) Memo1->setFocus();
  // The commands follow the text area's coming and going, focus change or not.
  UpdateEditCommands();
}

void TForm1::SetProgress(int percent) {
  if (percent == shown_progress_) return;
  shown_progress_ = percent;
  ProgressBar->setValue(percent);
}

void TForm1::SetProgressVisible(bool visible) { ProgressBar->setVisible(visible); }

void TForm1::ProcessEvents() {
  // Memory ran out: the load stops here, while the reserve given back leaves room to end it.
  if (platform::MemoryReserveSpent()) throw std::bad_alloc();
  if (!load_.HandoverDue()) return;
  // The events may paint, and Qt paints on threads it starts when it wants them: one that
  // cannot start, for want of address space for its stack, leaves the painting waiting for
  // ever. So the load stops while there is still room for a few.
  if (!platform::AddressSpaceLeft(kPaintingHeadroomBytes)) {
    platform::GiveBackMemoryReserve();
    throw std::bad_alloc();
  }
  // Whatever runs now (Save As, Stop, another Open) sees every record read so far.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  load_.HandedOver();
}

}  // namespace tirview::ui
