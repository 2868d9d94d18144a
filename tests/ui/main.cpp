// Runs the GUI tests inside one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "shared/WindowLook.h"

int main(int argc, char** argv) {
  // No display is needed or used: widgets render to memory.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The windows are tested with the look the program gives them.
  tirview::ui::ApplyProgramLook();
  // Regional settings are pinned so no test depends on the machine's locale.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
