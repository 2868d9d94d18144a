/*
 * Feeds native messages straight to a RegionalSettingsWatch, with no window or event loop, and
 * counts how often its callback runs. On Windows a table of messages shows that both the message
 * and the section name must match; elsewhere a single foreign event must leave the count at zero.
 * Both tests also expect the filter to return false, which lets Qt go on handling the event.
 */
#include "tirview/platform/settings_watch.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tirview::platform {
namespace {

#ifdef _WIN32
TEST(RegionalSettingsWatch, AnswersTheRegionalSettingsBroadcastAlone) {
  int calls = 0;
  RegionalSettingsWatch watch([&calls] { ++calls; });
  wchar_t intl[] = L"intl";
  wchar_t metrics[] = L"WindowMetrics";
  const struct {
    const char* name;
    UINT message;
    LPARAM section;
    int calls;
  } kCases[] = {
      {"regional settings", WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(intl), 1},
      {"another section", WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(metrics), 0},
      {"no section", WM_SETTINGCHANGE, 0, 0},
      {"another message", WM_PAINT, reinterpret_cast<LPARAM>(intl), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The lambda counts into this one variable for all the rows, so without the reset the first
    // row's call would fail the rows after it.
    calls = 0;
    MSG msg{};
    msg.message = c.message;
    msg.lParam = c.section;
    qintptr result = 0;
    EXPECT_FALSE(watch.nativeEventFilter("windows_generic_MSG", &msg, &result));
    EXPECT_EQ(calls, c.calls);
  }
}
#else
TEST(RegionalSettingsWatch, NothingElseAnnouncesNewSettings) {
  int calls = 0;
  RegionalSettingsWatch watch([&calls] { ++calls; });
  EXPECT_FALSE(watch.nativeEventFilter("xcb_generic_event_t", nullptr, nullptr));
  EXPECT_EQ(calls, 0);
}
#endif

}  // namespace
}  // namespace tirview::platform
