#include "FormStorage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "ErrorDisplay.h"

namespace tirview::ui {
namespace {

QSize PrimarySize() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry().size() : QSize();
}

int Density(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

QList<ScreenArea> Screens() {
  QList<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens())
    screens.append({screen->geometry(), screen->availableGeometry()});
  return screens;
}

// The decoration around the client area; unknown (zero) while there is no platform window and,
// under some window managers, until it has been mapped.
QMargins FrameMargins(const QWidget& window) {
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
  std::optional<FormPlacement> stored =
      ReadPlacement(*store_, PrimarySize(), Density(*window_), EdgesOf(window_->frameGeometry()));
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
  if (watched != window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
      if (!event->spontaneous()) saved_at_close_ = false;
      if (!restored_) RunGuarded([this] { Restore(); });
      ApplyPending();
      Margins();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      Margins();
      CorrectFrame();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void FormStorage::ApplyPending() {
  if (!pending_ || !window_) return;
  const FormPlacement placement = *std::exchange(pending_, std::nullopt);
  const Edges& e = placement.normal;
  const QRect frame(e.left, e.top, e.right - e.left, e.bottom - e.top);
  const QMargins margins = FrameMargins(*window_);
  // The stored rectangle is the outer frame; Qt places the client area inside it.
  window_->setGeometry(frame.marginsRemoved(margins));
  if (margins.isNull()) unframed_ = frame;
  const Qt::WindowStates states = StatesFor(placement);
  if (states != Qt::WindowNoState) window_->setWindowState(states);
}

void FormStorage::CorrectFrame() {
  // Where the decoration becomes known only after mapping, the client area was given the whole
  // stored frame; it shrinks once, as soon as the window is normal and its margins are known.
  if (!unframed_ || !window_ || !IsNormal(window_->windowState())) return;
  const QMargins margins = FrameMargins(*window_);
  if (margins.isNull()) return;
  const QRect frame = *std::exchange(unframed_, std::nullopt);
  window_->setGeometry(frame.marginsRemoved(margins));
}

QMargins FormStorage::Margins() {
  // At destruction the platform window is already gone and takes its margins along; the ones
  // seen last still describe the frame the user saw.
  if (window_ && window_->windowHandle() && window_->windowHandle()->handle())
    margins_ = FrameMargins(*window_);
  return margins_;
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
  const QMargins margins = Margins();
  if (maximized && !minimized) p.max_pos = window_->geometry().marginsAdded(margins).topLeft();
  QRect normal = IsNormal(states) ? window_->geometry() : window_->normalGeometry();
  if (normal.isEmpty()) normal = window_->geometry();
  p.normal = EdgesOf(normal.marginsAdded(margins));
  return p;
}

}  // namespace tirview::ui
