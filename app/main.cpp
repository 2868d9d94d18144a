// tirview: the viewer's entry point.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "shared/ErrorDisplay.h"
#include "shared/WindowLook.h"
#include "tirview/platform/process_limits.h"
#include "tirview/program_info.h"
#include "window/UnMain.h"

namespace {

// The last net under every handler: an error that escaped one is shown, and the program goes
// on instead of ending in std::terminate.
class TApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      tirview::ui::ReportCurrentException();
      return false;
    }
  }
};

bool HasDisplay() {
#ifdef Q_OS_LINUX
  // Without one, Qt's xcb plugin aborts with a message about plugins; say it plainly instead.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
    return true;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasDisplay()) {
    std::fprintf(stderr, "tirview: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
    return EXIT_FAILURE;
  }
#ifndef _WIN32
  // Saving into a FIFO whose reader has gone fails as a write would, with its message; the
  // signal would end the program instead, and the text being edited with it.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  tirview::platform::IgnoreFileSizeSignal();
  TApplication app(argc, argv);
  QApplication::setApplicationName(QLatin1String(tirview::info::kProgramName));
  QApplication::setApplicationVersion(QLatin1String(tirview::info::kVersion));
  // No application display name: Qt would append it to every other window's title.
  QApplication::setWindowIcon(tirview::ui::ApplicationIcon());
  QApplication::setDesktopFileName(QLatin1String(tirview::info::kProgramName));

  // The interface is Russian whatever the user's locale, Qt's own dialogs and buttons included.
  // The executable's own copy comes first (the Windows build has one), then the system's.
  QTranslator qt_texts;
  const QLocale russian(QLocale::Russian);
  if (qt_texts.load(russian, "qtbase", "_", QStringLiteral(":/translations")) ||
      qt_texts.load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_texts);

  // tirview [FILE]: the file loads as soon as the window is up, as if chosen in the Open dialog.
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Viewer for buffer files of call records"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("a buffer file to open"),
                               QStringLiteral("[FILE]"));
  parser.process(app);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "tirview: one FILE at most\n");
    return 2;
  }

  tirview::ui::TForm1 form;
  // The Open dialog names the file in full; so does the window for a name given here.
  if (!files.isEmpty()) form.OpenAtStart(QFileInfo(files.front()).absoluteFilePath());
  form.show();
  return app.exec();
}
