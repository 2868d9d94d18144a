// tirview: the viewer's entry point.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "shared/ErrorDisplay.h"
#include "shared/WindowLook.h"
#include "tirview/platform/file_path.h"
#include "tirview/platform/process_limits.h"
#include "tirview/platform/safe_save.h"
#include "tirview/program_info.h"
#include "window/CommandLine.h"
#include "window/UnMain.h"

namespace {

using tirview::ui::CommandLine;
using tirview::ui::ReadCommandLine;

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

// The arguments Qt left after taking its own (-platform, -style and the like).
QStringList ArgumentsLeft(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// Started from a desktop, the viewer has no terminal to read: the usage shows in a box too.
void ReportWrongUsage(const QString& problem) {
  const QString text = problem + QStringLiteral(".\n") + tirview::ui::UsageLine();
  std::fprintf(stderr, "tirview: %s\n", text.toLocal8Bit().constData());
  QMessageBox box(QMessageBox::Warning, tirview::ui::ApplicationTitle(), text, QMessageBox::Ok);
  tirview::ui::FitCaption(&box);
  box.exec();
}

// The main window has closed and saved its placement. What the teardown would still do is free
// the memory of the text (gigabytes after a large load) piece by piece and close the display
// connection, which the system does at once when the process ends. Only while the program owns
// copied text is Qt's own teardown kept: it hands the text to a clipboard manager, so that it
// can still be pasted.
int EndAfterLoop(int status) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->ownsClipboard()) return status;
  std::fflush(nullptr);
  std::_Exit(status);
}

// The file named on the command line as the interface holds it. Elsewhere than on Windows
// the name is the argument's own bytes: the parser's text would have lost those that are not
// UTF-8, so the argument it found is looked up among the raw ones (the last that reads as it).
QString FileArgument(int argc, char* argv[], const QString& parsed) {
#ifndef _WIN32
  for (int k = argc - 1; k >= 1; --k)
    if (QString::fromLocal8Bit(argv[k]) == parsed)
      return tirview::platform::AbsoluteFileName(std::filesystem::path(argv[k]));
#else
  (void)argc;
  (void)argv;
#endif
  return QFileInfo(parsed).absoluteFilePath();
}

// The help and the version need no window: they are answered before a display is looked for.
bool AnsweredWithoutWindow(int argc, char* argv[]) {
  switch (tirview::ui::HelpOrVersionAsked(ArgumentsLeft(argc, argv))) {
    case CommandLine::Kind::kHelp:
      std::fputs(tirview::ui::HelpText().toLocal8Bit().constData(), stdout);
      return true;
    case CommandLine::Kind::kVersion:
      std::printf("%s\n", tirview::ui::VersionText().toLocal8Bit().constData());
      return true;
    default:
      return false;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnsweredWithoutWindow(argc, argv)) return EXIT_SUCCESS;
  if (!HasDisplay()) {
    std::fputs(QStringLiteral("tirview: нет дисплея (не заданы ни DISPLAY, ни WAYLAND_DISPLAY)\n")
                   .toLocal8Bit()
                   .constData(),
               stderr);
    return EXIT_FAILURE;
  }
#ifndef _WIN32
  // Saving into a FIFO whose reader has gone fails as a write would, with its message; the
  // signal would end the program instead, and the text being edited with it.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  tirview::platform::IgnoreFileSizeSignal();
  // A logout (SIGHUP, SIGTERM) or Ctrl+C in its terminal ends the viewer as before, but not
  // before a save under way has removed its temporary file.
  tirview::platform::RemoveSaveTemporariesOnSignals();
  TApplication app(argc, argv);
  QApplication::setApplicationName(QLatin1String(tirview::info::kProgramName));
  QApplication::setApplicationVersion(QLatin1String(tirview::info::kVersion));
  // No application display name: Qt would append it to every other window's title.
  QApplication::setWindowIcon(tirview::ui::ApplicationIcon());
  tirview::ui::ApplyProgramLook();
  QApplication::setDesktopFileName(QLatin1String(tirview::info::kProgramName));

  // The interface is Russian whatever the user's locale, Qt's own dialogs and buttons included.
  // The executable's own copy comes first (the Windows build has one), then the system's.
  QTranslator qt_texts;
  const QLocale russian(QLocale::Russian);
  if (qt_texts.load(russian, "qtbase", "_", QStringLiteral(":/translations")) ||
      qt_texts.load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_texts);

  // tirview [FILE]...: the files load as soon as the window is up, as if chosen in the Open
  // dialog.
  const CommandLine line = ReadCommandLine(ArgumentsLeft(argc, argv));
  // Help and version were answered above; what is left is a run or wrong usage.
  if (line.kind == CommandLine::Kind::kWrong) {
    ReportWrongUsage(line.problem);
    return 2;
  }

  tirview::ui::TForm1 form;
  // The Open dialog names the file in full; so does the window for a name given here.
  QStringList files;
  for (const QString& file : line.files) files.append(FileArgument(argc, argv, file));
  if (!files.isEmpty()) form.OpenAtStart(files);
  form.show();
  return EndAfterLoop(app.exec());
}
