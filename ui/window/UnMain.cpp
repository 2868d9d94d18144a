#include "window/UnMain.h"

// The window itself: its parts laid out, its events, its first placement. Its commands,
// loading, saving, following and bars each have a file of their own (UnMain*.cpp).

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "placement/FormStorage.h"
#include "shared/ErrorDisplay.h"
#include "shared/WindowLook.h"
#include "summary/SummaryDialog.h"
#include "text/TextArea.h"
#include "tirview/platform/memory_reserve.h"
#include "tirview/platform/regional_settings.h"
#include "window/FileDrop.h"
#include "window/FilterPane.h"
#include "window/SearchBar.h"

namespace tirview::ui {
namespace {

// The window's outer size at 96 dots per inch.
constexpr QSize kDesignSize(654, 365);

// The threads Qt may paint on, and the stack each needs: filling spans of pixels takes little.
constexpr int kPaintingThreads = 4;
constexpr uint kPaintingStackBytes = 256 * 1024;

// Qt's raster engine fills large areas on the global thread pool and waits for every part;
// a part whose thread cannot start, for want of address space for its stack, is never run,
// and the window waits for ever. The pool's threads are therefore few, with small stacks, and
// once started they stay, so that painting needs no new thread when memory is short.
void KeepPaintingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setStackSize(kPaintingStackBytes);
  pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kPaintingThreads));
  pool->setExpiryTimeout(-1);
}

}  // namespace

TForm1::TForm1(QWidget* parent, std::unique_ptr<FileNameDialog> open,
               std::unique_ptr<FileNameDialog> save, std::unique_ptr<PlacementStore> placement,
               std::unique_ptr<PlacementStore> zoom,
               std::unique_ptr<PlacementStore> follow_settings)
    : QMainWindow(parent),
      FileOpen1(open ? std::move(open) : MakeStandardFileDialog(FileDialogKind::Open)),
      FileSaveAs1(save ? std::move(save) : MakeStandardFileDialog(FileDialogKind::Save)),
      settings_(platform::ReadRegionalSettings()),
      // Posted, so the settings are read once the system's broadcast has been delivered,
      // by the same road as Qt's own announcement.
      settings_watch_([this] { QCoreApplication::postEvent(this, new QEvent(QEvent::LocaleChange)); }) {
  setObjectName("Form1");
  setWindowTitle(ApplicationTitle());
  ApplyWindowLook(this);
  CreateCentralArea();
  CreateFollow(std::move(follow_settings));
  CreateActions();
  CreateZoomActions();
  CreateTextMenu();
  CreateMenus();
  CreateToolBar();
  FormStorage_ = new FormStorage(this, std::move(placement));
  FormStorage_->SetFirstStartFrame(FirstStartFrame());
  RestoreZoom(std::move(zoom));
  KeepPaintingThreads();
  platform::KeepMemoryReserve(kMemoryReserveBytes);
  FormCreate();
}

TForm1::~TForm1() {
  // The summary reads the text area's document: it goes before the text area does.
  delete std::exchange(summary_, nullptr);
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
  Memo1->setAccessibleName(QStringLiteral("Записи"));
  Memo1->setAccessibleDescription(
      QStringLiteral("Строки записей буферного файла: код, номер, начало, конец, длительность"));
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
  Panel->setAccessibleName(QStringLiteral("Строка состояния"));
  Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel->setFixedHeight(ScaledToScreen(18));
  auto* panel_layout = new QVBoxLayout(Panel);
  panel_layout->setContentsMargins(1, 1, 1, 1);
  ProgressBar = new QProgressBar(Panel);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setAccessibleName(QStringLiteral("Ход загрузки"));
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

QRect TForm1::FirstStartFrame() const {
  // Outer size 654 x 365 at 96 dpi, centred on the screen by its outer rectangle and never
  // larger than the screen's usable area (a dense screen may be smaller than that).
  const QSize size(ScaledToScreen(kDesignSize.width()), ScaledToScreen(kDesignSize.height()));
  const QScreen* s = screen();
  return s ? CentredFrame(size, s->availableGeometry()) : QRect(frameGeometry().topLeft(), size);
}

void TForm1::PlaceAtStart() { FormStorage_->PlaceFrame(FirstStartFrame()); }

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

}  // namespace tirview::ui
