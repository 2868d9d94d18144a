#pragma once
// Noticing that the user has changed the regional settings while the program runs.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <functional>

namespace tirview::platform {

/// Calls a function each time the system announces new regional settings: on Windows the
/// WM_SETTINGCHANGE "intl" broadcast its windows receive; elsewhere the locale is fixed at
/// start, so never. Watches while it exists; needs the application object.
class RegionalSettingsWatch final : public QAbstractNativeEventFilter {
 public:
  /// Starts watching; `on_change` runs on the thread of the application's windows.
  explicit RegionalSettingsWatch(std::function<void()> on_change);
  ~RegionalSettingsWatch() override;
  RegionalSettingsWatch(const RegionalSettingsWatch&) = delete;
  RegionalSettingsWatch& operator=(const RegionalSettingsWatch&) = delete;

  /// Looks at one native message; never consumes it, every window still gets it.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  std::function<void()> on_change_;
};

}  // namespace tirview::platform
