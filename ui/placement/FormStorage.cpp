#include "placement/FormStorage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "shared/ErrorDisplay.h"
#include "placement/FrameExtents.h"

namespace tirview::ui {
namespace {

QSize PrimarySize() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry().size() : QSize();
}

// The screen's true density: Qt's scaling keeps the logical density at its unscaled figure
// and puts the factor in the device pixel ratio, so a window laid out at scale 2 is told apart
// from one at scale 1, as a stored placement from another density must be.
int Density(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()) : 96;
}

QList<ScreenArea> Screens() {
  QList<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens())
    screens.append({screen->geometry(), screen->availableGeometry()});
  return screens;
}

// What Qt itself knows of the decoration: nothing while there is no platform window and, on X11,
// nothing until the window manager has framed it.
QMargins KnownFrameMargins(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && handle->handle() ? handle->frameMargins() : QMargins();
}

// Minimised, maximised and full screen are the states with a normal rectangle kept aside.
bool IsNormal(Qt::WindowStates states) {
  return !(states & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

Qt::WindowStates StatesFor(const FormPlacement& placement) {
  switch (ShowStateOf(placement.show_cmd)) {
    case ShowState::Minimized:
      // Minimised from maximised comes back maximised when the user restores it.
      return (placement.flags & kRestoreToMaximized) ? Qt::WindowMinimized | Qt::WindowMaximized
                                                     : Qt::WindowMinimized;
    case ShowState::Maximized:
      return Qt::WindowMaximized;
    case ShowState::Normal:
      break;
  }
  return Qt::WindowNoState;
}

}  // namespace

FormStorage::FormStorage(QWidget* window, std::unique_ptr<PlacementStore> store)
    : QObject(window),
      window_(window),
      store_(store ? std::move(store) : MakeUserPlacementStore(QStringLiteral("TForm1"))) {
  setObjectName(QStringLiteral("FormStorage"));
  window->installEventFilter(this);
}

FormStorage::~FormStorage() {
  // As the window's child this runs while the window's geometry and state are still intact.
  if (!restored_ || saved_at_close_ || !window_) return;
  RunGuarded([this] { Save(true); });
}

bool FormStorage::Restore() {
  if (restored_ || !window_) return applied_;
  restored_ = true;
  const QRect fallback = first_start_frame_.value_or(window_->frameGeometry());
  std::optional<FormPlacement> stored =
      ReadPlacement(*store_, PrimarySize(), Density(*window_), EdgesOf(fallback));
  if (!stored) return false;
  const std::optional<QRect> frame = FitToScreens(stored->normal, Screens());
  if (!frame) return false;
  stored->normal = EdgesOf(*frame);
  pending_ = stored;
  applied_ = true;
  // Applied while the window is being shown, the place is right from the first frame and the
  // frame margins are known; a hidden window would lose the normal rectangle on maximising.
  if (window_->isVisible()) ApplyPending();
  return true;
}

void FormStorage::CloseGranted() {
  if (!restored_ || !window_) return;
  // Marked first: a save that failed here is not tried again (and reported twice) at exit.
  saved_at_close_ = true;
  Save(false);
}

bool FormStorage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == platform_window_ && event->type() == QEvent::Expose) {
    // Mapped and framed: the decoration is known now, even when the window manager left the
    // window exactly where it was asked to be and sent no move.
    NoteMargins();
    CorrectFrame();
    return QObject::eventFilter(watched, event);
  }
  if (watched != window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
      if (!event->spontaneous()) saved_at_close_ = false;
      WatchPlatformWindow();
      if (!restored_) RunGuarded([this] { Restore(); });
      ApplyPending();
      NoteMargins();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      NoteMargins();
      CorrectFrame();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void FormStorage::WatchPlatformWindow() {
  QWindow* handle = window_ ? window_->windowHandle() : nullptr;
  if (!handle || handle == platform_window_) return;
  platform_window_ = handle;
  handle->installEventFilter(this);
}

void FormStorage::ApplyPending() {
  if (!pending_ || !window_) return;
  const FormPlacement placement = *std::exchange(pending_, std::nullopt);
  const Edges& e = placement.normal;
  PlaceFrame(QRect(e.left, e.top, e.right - e.left, e.bottom - e.top));
  const Qt::WindowStates states = StatesFor(placement);
  if (states != Qt::WindowNoState) window_->setWindowState(states);
}

void FormStorage::PlaceFrame(const QRect& frame) {
  if (!window_) return;
  // Asked while the window is being shown, before it is mapped: the window manager then frames
  // it at the right place and size at once, with no visible correction afterwards.
  const QMargins margins = FrameMarginsOf(*window_);
  if (!margins.isNull()) margins_ = normal_margins_ = margins;
  window_->setGeometry(frame.marginsRemoved(margins));
  if (margins.isNull()) {
    unframed_ = frame;
  } else {
    unframed_.reset();
  }
}

void FormStorage::CorrectFrame() {
  // Where the decoration becomes known only after mapping, the client area was given the whole
  // stored frame; it shrinks once, as soon as the window is normal and its margins are known.
  if (!unframed_ || !window_ || !IsNormal(window_->windowState())) return;
  const QMargins margins = KnownFrameMargins(*window_);
  if (margins.isNull()) return;
  const QRect frame = *std::exchange(unframed_, std::nullopt);
  window_->setGeometry(frame.marginsRemoved(margins));
}

void FormStorage::NoteMargins() {
  // At destruction the platform window is already gone and takes its margins along; the ones
  // seen last still describe the frame the user saw. Before the window is framed Qt reports
  // none, which must not overwrite the ones the window manager announced. A maximised window
  // usually loses its borders, so the normal state's margins are kept apart for the normal
  // rectangle.
  const QWindow* handle = window_->windowHandle();
  const QMargins known = KnownFrameMargins(*window_);
  if (known.isNull() && !(handle && handle->isExposed())) return;
  margins_ = known;
  if (IsNormal(window_->windowState())) normal_margins_ = known;
}

void FormStorage::Save(bool visible) { WritePlacement(*store_, Current(), PrimarySize(), visible); }

FormPlacement FormStorage::Current() {
  const Qt::WindowStates states = window_->windowState();
  const bool minimized = states.testFlag(Qt::WindowMinimized);
  const bool maximized = states.testFlag(Qt::WindowMaximized);
  FormPlacement p;
  p.show_cmd = minimized ? kShowMinimized : maximized ? kShowMaximized : kShowNormal;
  p.flags = (minimized && maximized) ? kRestoreToMaximized : 0;
  p.pixels_per_inch = Density(*window_);
  // Qt tells where a maximised window sits but not where an icon would; -1 stands for unknown.
  NoteMargins();
  if (maximized && !minimized) p.max_pos = window_->geometry().marginsAdded(margins_).topLeft();
  const bool normal = IsNormal(states);
  QRect client = normal ? window_->geometry() : window_->normalGeometry();
  if (client.isEmpty()) client = window_->geometry();
  p.normal = EdgesOf(client.marginsAdded(normal ? margins_ : normal_margins_));
  return p;
}

}  // namespace tirview::ui
