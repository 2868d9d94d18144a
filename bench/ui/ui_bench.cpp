// Loads a buffer file through the real window and, in a separate process, sets the identical
// text with QPlainTextEdit::setPlainText; prints times, peak memories and the longest gap
// between two hand-overs to the event loop during the load.
//
//   ui_bench FILE
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "UnMain.h"
#include "tirview/core/record.h"
#include "tirview/core/record_line.h"
#include "tirview/platform/regional_settings.h"

extern char** environ;

namespace {

class FixedDialog final : public tirview::ui::FileNameDialog {
 public:
  explicit FixedDialog(QString name) { file_name_ = std::move(name); }
  bool Execute(QWidget*) override { return true; }
};

struct ChildResult {
  double ms = 0;
  double gap_ms = 0;
  long peak_kb = 0;
};

// The window's text as the core makes it, built before anything is timed.
QString TextOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const tirview::RecordLineFormatter formatter(tirview::platform::SettingsFromLocale(QLocale()));
  QString text;
  std::string line;
  tirview::RawRecord raw;
  tirview::DecodedRecord decoded;
  for (qsizetype at = 0; at + 44 <= bytes.size(); at += 44) {
    std::memcpy(raw.bytes.data(), bytes.constData() + at, 44);
    tirview::DecodeRecord(raw, decoded);
    line.clear();
    formatter.AppendLine(decoded, line);
    text += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    text += QLatin1Char('\n');
  }
  return text;
}

int RunChild(const char* mode, const QString& path, int argc, char** argv) {
  QApplication app(argc, argv);
  tirview::ui::TForm1 form(nullptr, std::make_unique<FixedDialog>(path));
  form.show();
  QCoreApplication::processEvents();
  QElapsedTimer clock;
  double gap = 0;
  if (std::strcmp(mode, "load") == 0) {
    // A zero timer fires at every hand-over; the longest wait between two is the worst freeze.
    QElapsedTimer since;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      if (since.isValid()) gap = std::max(gap, since.nsecsElapsed() / 1e6);
      since.start();
    });
    ticker.start();
    clock.start();
    since.start();
    form.findChild<QAction*>("FileOpen2")->trigger();
    ticker.stop();
  } else {
    const QString text = TextOf(path);
    auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
    clock.start();
    memo->setPlainText(text);
  }
  QCoreApplication::processEvents();
  std::printf("%.1f %.1f\n", clock.nsecsElapsed() / 1e6, gap);
  return 0;
}

ChildResult Spawn(const char* self, const char* mode, const char* file) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* args[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(mode),
                  const_cast<char*>(file), nullptr};
  pid_t pid = 0;
  ChildResult result;
  if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0) return result;
  close(out[1]);
  char buffer[128] = {};
  const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (n > 0) std::sscanf(buffer, "%lf %lf", &result.ms, &result.gap_ms);
  result.peak_kb = usage.ru_maxrss;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
    return RunChild(argv[2], QString::fromLocal8Bit(argv[3]), argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_bench FILE\n");
    return 2;
  }
  const ChildResult load = Spawn(argv[0], "load", argv[1]);
  const ChildResult plain = Spawn(argv[0], "plain", argv[1]);
  std::printf("window load:   %8.1f ms, peak %7.1f MiB, longest gap %.1f ms (goal <= 50)\n",
              load.ms, load.peak_kb / 1024.0, load.gap_ms);
  std::printf("setPlainText:  %8.1f ms, peak %7.1f MiB\n", plain.ms, plain.peak_kb / 1024.0);
  std::printf("time ratio %.2f (goal <= 1.25), memory ratio %.2f (goal <= 1.15)\n",
              plain.ms > 0 ? load.ms / plain.ms : 0.0,
              plain.peak_kb > 0 ? double(load.peak_kb) / plain.peak_kb : 0.0);
  return 0;
}
