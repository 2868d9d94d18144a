// Whatever the settings file holds, the window starts, usable: a table of hostile values for
// every stored number, run under the sanitizers too, where arithmetic on them would stop it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "memory_placement_store.h"
#include "text/TextArea.h"
#include "text/TextZoom.h"
#include "window/UnMain.h"

namespace tirview::ui {
namespace {

using testing::MemoryStore;
using testing::StoreLog;

// The design size, 654 x 365, in the screen's pixels.
QSize DesignSize() {
  const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
  return QSize(static_cast<int>(std::lround(654 * scale)), static_cast<int>(std::lround(365 * scale)));
}

struct Window {
  std::shared_ptr<StoreLog> placement = std::make_shared<StoreLog>();
  std::shared_ptr<StoreLog> zoom = std::make_shared<StoreLog>();
  std::unique_ptr<TForm1> form;

  void Start() {
    form = std::make_unique<TForm1>(nullptr, nullptr, nullptr,
                                    std::make_unique<MemoryStore>(placement),
                                    std::make_unique<MemoryStore>(zoom),
                                    std::make_unique<MemoryStore>(std::make_shared<StoreLog>()));
    form->show();
    QCoreApplication::processEvents();
  }
  QRect Available() const { return form->screen()->availableGeometry(); }
};

// At least a quarter of each side in the screen's usable area: it can be seen, reached, moved.
void ExpectUsable(const QRect& frame, const QRect& available) {
  const QRect shown = frame.intersected(available);
  EXPECT_GE(4 * shown.width(), frame.width()) << frame.x() << "," << frame.y();
  EXPECT_GE(4 * shown.height(), frame.height()) << frame.x() << "," << frame.y();
  EXPECT_GT(frame.width(), 0);
  EXPECT_GT(frame.height(), 0);
}

TEST(StoredSettings, AnyValueOfAnyNumberStartsAUsableWindow) {
  const std::vector<QString> numbers = {
      "-2147483648", "2147483647", "-2147483649", "99999999999999999999", "-1", "0", "1",
      "13",          "-13",        "x",           "",                     " ", "0x10", "1e9"};
  const std::vector<QString> fours = {
      "-2147483648,-2147483648,2147483647,2147483647",
      "2147483647,2147483647,-2147483648,-2147483648",
      "2147483647,2147483647,2147483647,2147483647",
      "-2147483648,-2147483648,-2147483648,-2147483647",
      "0,0,1,1",
      "1,2",
      "a,b,c,d",
      "-1000000,-1000000,-999000,-999000",
  };
  struct Key {
    const char* name;
    bool zoom;
    const std::vector<QString>* values;
  };
  const Key keys[] = {{"FontHeight", true, &numbers},  {"FormVersion", false, &numbers},
                      {"Flags", false, &numbers},      {"ShowCmd", false, &numbers},
                      {"PixelsPerInch", false, &numbers}, {"NormPos", false, &fours},
                      {"MinMaxPos", false, &fours},    {"NormPos", false, &numbers}};
  for (const Key& key : keys) {
    for (const QString& value : *key.values) {
      SCOPED_TRACE(std::string(key.name) + "=" + value.toStdString());
      Window w;
      (key.zoom ? w.zoom : w.placement)->values[QString::fromLatin1(key.name)] = value;
      // A position beside it, so that the others are read too.
      if (std::string(key.name) != "NormPos") w.placement->values["NormPos"] = "100,100,754,465";
      w.Start();
      const int pixels = w.form->findChild<TextArea*>("Memo1")->FontPixels();
      EXPECT_EQ(pixels, NearestZoomStep(pixels));
      if (!w.form->isMinimized() && !w.form->isMaximized())
        ExpectUsable(w.form->frameGeometry(), w.Available());
    }
  }
}

// Unreadable numbers of the stored rectangle take the first start's, not those of a window
// never placed yet (322 x 239 here); a window that would show only a corner is centred.
TEST(StoredSettings, AnUnreadableOrLostPlacementGivesTheDesignSizeOrTheMiddle) {
  {
    Window w;
    w.placement->values["NormPos"] = "a,b,c,d";
    w.Start();
    EXPECT_EQ(w.form->frameGeometry().size(), DesignSize());
  }
  {
    Window w;
    Window probe;
    probe.Start();
    const QRect available = probe.Available();
    // The window's bottom-right corner alone, 62 x 28, in the screen's top-left one.
    const QSize size = DesignSize();
    const QPoint corner = available.topLeft() + QPoint(62 - size.width(), 28 - size.height());
    w.placement->values["NormPos"] = QStringLiteral("%1,%2,%3,%4")
                                         .arg(corner.x())
                                         .arg(corner.y())
                                         .arg(corner.x() + size.width())
                                         .arg(corner.y() + size.height());
    w.Start();
    const QRect frame = w.form->frameGeometry();
    EXPECT_EQ(frame.size(), size);
    EXPECT_LE(std::abs(frame.center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - available.center().y()), 1);
  }
}

}  // namespace
}  // namespace tirview::ui
