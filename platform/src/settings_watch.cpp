#include "tirview/platform/settings_watch.h"

#include <QCoreApplication>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#endif

namespace tirview::platform {
namespace {

#ifdef _WIN32
// The regional settings' broadcast names the "intl" section; other settings changes (the
// desktop, the colours) leave dates alone.
bool AnnouncesRegionalSettings(const MSG& msg) {
  if (msg.message != WM_SETTINGCHANGE || msg.lParam == 0) return false;
  return std::wcscmp(reinterpret_cast<const wchar_t*>(msg.lParam), L"intl") == 0;
}
#endif

}  // namespace

RegionalSettingsWatch::RegionalSettingsWatch(std::function<void()> on_change)
    : on_change_(std::move(on_change)) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

RegionalSettingsWatch::~RegionalSettingsWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

// The broadcast reaches every top-level window, so one announcement may come several times;
// reading the settings again costs little.
bool RegionalSettingsWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
#ifdef _WIN32
  if (type == "windows_generic_MSG" && AnnouncesRegionalSettings(*static_cast<const MSG*>(message)))
    on_change_();
#else
  static_cast<void>(type);
  static_cast<void>(message);
#endif
  return false;
}

}  // namespace tirview::platform
