#include "tirview/platform/dialog_focus.h"

#ifdef _WIN32
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#endif

namespace tirview::platform {

#ifdef _WIN32
// While the system's dialog runs, Qt holds a hidden window of its own as the modal one. When
// the dialog closes, the system focuses its owner; Qt, seeing a window blocked by that hidden
// one, sends the focus on to the hidden window, where no key can reach. Under Wine with a
// window manager that asks before it focuses, the X focus then stays nowhere and the main
// window never hears a key until clicked. So the focus a visible window is given meanwhile
// is kept from Qt and handed over again once the dialog's call has returned and nothing is
// modal any more.
class SystemDialogFocus::Filter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
    if (type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    // The hidden stand-in is invisible: its own focus is Qt's to handle.
    if (msg->message != WM_SETFOCUS || !IsWindowVisible(msg->hwnd)) return false;
    focused_ = msg->hwnd;
    *result = 0;
    return true;
  }

  HWND Focused() const { return focused_; }

 private:
  HWND focused_ = nullptr;
};

SystemDialogFocus::SystemDialogFocus() : filter_(std::make_unique<Filter>()) {
  QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

SystemDialogFocus::~SystemDialogFocus() {
  QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
  const HWND focused = filter_->Focused();
  if (focused == nullptr || !IsWindow(focused) || GetFocus() != focused) return;
  // The window has the system's focus already: taken away and given back, Qt hears of it.
  SetFocus(nullptr);
  SetFocus(focused);
}
#else
class SystemDialogFocus::Filter {};

SystemDialogFocus::SystemDialogFocus() = default;
SystemDialogFocus::~SystemDialogFocus() = default;
#endif

}  // namespace tirview::platform
