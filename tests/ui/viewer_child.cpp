// The viewer's window in a process of its own, under a limit the tests set on the process: a
// failure there must be told, never end the process. What the error display would show goes
// to standard output, one text a line, then "lines N", the lines left in the text area.
//
//   viewer_child save BUFFER OUTPUT      Open BUFFER, then Save As OUTPUT under a file-size
//                                        limit of 512 bytes
//   viewer_child load BUFFER MEGABYTES   Open BUFFER with only MEGABYTES of address space
//                                        left to the process beyond what it holds
//   viewer_child limited BUFFER MEGABYTES  Open BUFFER under an address-space limit of
//                                        MEGABYTES for the whole process, set before Qt
//                                        starts; message boxes are shown for real ("box TEXT"
//                                        as each shows), the bottom strip's note told last
//                                        ("strip TEXT")
//   viewer_child term BUFFER OUTPUT      Open BUFFER, then Save As OUTPUT with a stop signal
//                                        handled as the viewer handles it, for the test to
//                                        send one during the save
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "shared/ErrorDisplay.h"
#include "text/TextArea.h"
#include "tirview/platform/process_limits.h"
#include "tirview/platform/safe_save.h"
#include "window/UnMain.h"

namespace {

class FixedDialog final : public tirview::ui::FileNameDialog {
 public:
  explicit FixedDialog(const QString& name) { SetFileName(name); }
  bool Execute(QWidget*) override { return true; }
};

// The address space the process holds now, in bytes.
rlim_t AddressSpace() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (QByteArray line; !(line = status.readLine()).isEmpty();) {
    if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ')[0].toULongLong() << 10;
  }
  return 0;
}

bool Limit(int resource, rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  return setrlimit(resource, &limit) == 0;
}


// Tells each message box as it shows, then closes it, as a user would.
void CloseMessageBoxes(QObject* owner) {
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    std::printf("box %s\n", box->text().toUtf8().constData());
    std::fflush(stdout);
    box->done(0);
  });
  timer->start(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const bool limited = std::strcmp(argv[1], "limited") == 0;
  if (limited && !Limit(RLIMIT_AS, std::strtoull(argv[3], nullptr, 10) << 20)) return 3;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  tirview::platform::IgnoreFileSizeSignal();  // as the viewer does
  QApplication app(argc, argv);
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const QString buffer = QString::fromLocal8Bit(argv[2]);
  const QString third = QString::fromLocal8Bit(argv[3]);
  if (limited) {
    CloseMessageBoxes(&app);
  } else {
    tirview::ui::SetErrorSink([](const QString& text) {
      std::printf("%s\n", text.toUtf8().constData());
      std::fflush(stdout);
    });
  }
  tirview::ui::TForm1 form(nullptr, std::make_unique<FixedDialog>(buffer),
                           std::make_unique<FixedDialog>(third));
  form.SetSaveQuestion([](QWidget*) { return tirview::ui::SaveChoice::kDiscard; });
  form.show();
  QCoreApplication::processEvents();
  if (limited) {
    form.findChild<QAction*>("FileOpen2")->trigger();
  } else if (mode == QLatin1String("term")) {
    tirview::platform::RemoveSaveTemporariesOnSignals();
    form.findChild<QAction*>("FileOpen2")->trigger();
    form.findChild<QAction*>("FileSaveAs2")->trigger();
  } else if (mode == QLatin1String("save")) {
    form.findChild<QAction*>("FileOpen2")->trigger();
    if (!Limit(RLIMIT_FSIZE, 512)) return 3;
    form.findChild<QAction*>("FileSaveAs2")->trigger();
  } else if (mode == QLatin1String("load")) {
    if (!Limit(RLIMIT_AS, AddressSpace() + (third.toULongLong() << 20))) return 3;
    form.findChild<QAction*>("FileOpen2")->trigger();
  } else {
    return 2;
  }
  QCoreApplication::processEvents();
  if (!form.StripNote().isEmpty())
    std::printf("strip %s\n", form.StripNote().toUtf8().constData());
  const auto* memo = form.findChild<tirview::ui::TextArea*>("Memo1");
  std::printf("lines %lld\n", static_cast<long long>(memo->Document().LineCount() - 1));
  return 0;
}
