// The viewer through its real window, each measure in a process of its own so its peak memory
// is its own: a load against QPlainTextEdit::setPlainText of the same text, the longest gap
// between two hand-overs to the event loop during the load, Ctrl+End with the paint after it,
// Select All + Copy, and Save As against tirdump. Figures only; nothing here passes or fails.
//
//   ui_bench FILE [LARGE_FILE]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <system_error>
#include <cstring>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "shared/WindowLook.h"
#include "text/TextArea.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"
#include "tirview/platform/regional_settings.h"
#include "window/UnMain.h"

extern char** environ;

namespace {

using tirview::ui::TForm1;

class FixedDialog final : public tirview::ui::FileNameDialog {
 public:
  explicit FixedDialog(const QString& name) { SetFileName(name); }
  bool Execute(QWidget*) override { return true; }
};

// A child's figures for the parent, one line of them: written with std::to_chars, which
// ignores the locale, since the child's QApplication takes the user's (whose decimal comma
// the parent would not read).
void PrintFigures(std::initializer_list<double> figures) {
  std::string line;
  char buffer[64];
  for (const double figure : figures) {
    if (!line.empty()) line += ' ';
    line.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, figure).ptr);
  }
  line += '\n';
  std::fputs(line.c_str(), stdout);
}

double MsSince(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Sees every hand-over to the event loop: a posted event is delivered at each one and posts
// the next. The longest wait, from the start of the load to its end, is the worst freeze.
class HandoverProbe final : public QObject {
 public:
  void Start() {
    running_ = true;
    since_.start();
    Post();
  }
  void Stop() {
    Note();
    running_ = false;
  }
  int Handovers() const { return handovers_; }
  double LongestGapMs() const { return longest_ms_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != kType) return QObject::event(e);
    if (running_) {
      ++handovers_;
      Note();
      Post();
    }
    return true;
  }

 private:
  static constexpr QEvent::Type kType = QEvent::User;
  void Post() { QCoreApplication::postEvent(this, new QEvent(kType)); }
  void Note() {
    longest_ms_ = std::max(longest_ms_, MsSince(since_));
    since_.start();
  }

  bool running_ = false;
  int handovers_ = 0;
  double longest_ms_ = 0;
  QElapsedTimer since_;
};

// The window's text as the core makes it, built before anything is timed.
QString TextOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text;
  tirview::testing::ForEachExpectedLine(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
      tirview::platform::ReadRegionalSettings(), [&text](std::string_view line) {
        text += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        text += QLatin1Char('\n');
      });
  return text;
}

// The steady clock's nanoseconds now: the parent's spawn and the child's window on one clock.
std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The process's start, as its parent told it, to now.
double MsSinceSpawn() {
  const QByteArray spawned = qgetenv("TIRVIEW_BENCH_SPAWN_NS");
  return static_cast<double>(SteadyNs() - spawned.toLongLong()) / 1e6;
}

// Loads `path` through the Open command; the time includes the first paint.
double Load(TForm1& form, HandoverProbe* probe = nullptr) {
  QElapsedTimer clock;
  clock.start();
  if (probe) probe->Start();
  form.findChild<QAction*>("FileOpen2")->trigger();
  if (probe) probe->Stop();
  QCoreApplication::processEvents();
  return MsSince(clock);
}

// load: the load, its hand-overs, then Ctrl+End and the paint it takes.
int RunLoadChild(const QString& path) {
  TForm1 form(nullptr, std::make_unique<FixedDialog>(path));
  form.show();
  QCoreApplication::processEvents();
  HandoverProbe probe;
  const double load_ms = Load(form, &probe);
  const double shown_ms = MsSinceSpawn();
  auto* memo = form.findChild<tirview::ui::TextArea*>("Memo1");
  QElapsedTimer clock;
  clock.start();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(memo, &end);
  memo->viewport()->repaint();
  const double end_ms = MsSince(clock);
  PrintFigures({load_ms, probe.LongestGapMs(), static_cast<double>(probe.Handovers()), end_ms,
                static_cast<double>(memo->Document().LineCount() - 1), shown_ms});
  return 0;
}

// plain: QPlainTextEdit::setPlainText of the same text in a window of the same size.
int RunPlainChild(const QString& path) {
  const QString text = TextOf(path);
  QPlainTextEdit edit;
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.setFont(tirview::ui::MemoFont());
  edit.resize(640, 260);
  edit.show();
  QCoreApplication::processEvents();
  QElapsedTimer clock;
  clock.start();
  edit.setPlainText(text);
  QCoreApplication::processEvents();
  PrintFigures({MsSince(clock)});
  return 0;
}

// The memory the process holds now, in KiB.
long ResidentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (QByteArray line; !(line = status.readLine()).isEmpty();) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toLong();
  }
  return 0;
}

// tirdump -o `out` `path`, as the user's shell would run it; its time in ms.
double TirdumpMs(const QString& path, const QString& out) {
  QElapsedTimer clock;
  clock.start();
  QProcess::execute(QStringLiteral(TIRDUMP_PATH), {QStringLiteral("-o"), out, path});
  return MsSince(clock);
}

// ops: after a load, Select All + Copy through the commands (its time and the memory it
// adds), then Save As to `out` against tirdump writing the same new file, three times each in
// turn so that the disk's moods fall on both, the best of each; then the longest gap between
// two hand-overs to the event loop during one more save.
int RunOpsChild(const QString& path, const QString& out) {
  TForm1 form(nullptr, std::make_unique<FixedDialog>(path), std::make_unique<FixedDialog>(out));
  form.show();
  QCoreApplication::processEvents();
  Load(form);
  const long before_kb = ResidentKb();
  QElapsedTimer clock;
  clock.start();
  form.findChild<QAction*>("EditSelectAll2")->trigger();
  form.findChild<QAction*>("EditCopy2")->trigger();
  const double copy_ms = MsSince(clock);
  const bool has_text = QGuiApplication::clipboard()->mimeData()->hasText();
  const double copy_mb = static_cast<double>(ResidentKb() - before_kb) / 1024.0;
  double save_ms = 1e18;
  double tirdump_ms = 1e18;
  QAction* save_as = form.findChild<QAction*>("FileSaveAs2");
  for (int round = 0; round < 3; ++round) {
    // Each writes a new file: replacing the other's output would make it pay, inside its
    // time, for the kernel dropping that file's cached pages (the first run would not).
    QFile::remove(out);
    tirdump_ms = std::min(tirdump_ms, TirdumpMs(path, out));
    QFile::remove(out);
    clock.start();
    save_as->trigger();
    save_ms = std::min(save_ms, MsSince(clock));
  }
  // The gaps in a save of their own: the probe keeps the event loop busy, where a user's
  // idle loop would leave its core to the save's threads.
  HandoverProbe probe;
  QFile::remove(out);
  probe.Start();
  save_as->trigger();
  probe.Stop();
  PrintFigures({copy_ms, copy_mb, has_text ? 1.0 : 0.0, save_ms, tirdump_ms, probe.LongestGapMs(),
                static_cast<double>(probe.Handovers()), static_cast<double>(QFileInfo(out).size())});
  QFile::remove(out);
  return 0;
}

// empty: the window started without a file, shown and painted once: from the spawn on.
int RunEmptyChild() {
  TForm1 form(nullptr, std::make_unique<FixedDialog>(QString()));
  form.show();
  QCoreApplication::processEvents();
  PrintFigures({MsSinceSpawn()});
  return 0;
}

struct ChildResult {
  std::vector<double> values;
  long peak_kb = 0;
  bool ok = false;
};

ChildResult Spawn(const char* self, std::vector<std::string> args) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  args.insert(args.begin(), {self, "--child"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ChildResult result;
  qputenv("TIRVIEW_BENCH_SPAWN_NS", QByteArray::number(static_cast<qlonglong>(SteadyNs())));
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.peak_kb = usage.ru_maxrss;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // std::from_chars reads the child's figures the same in every locale.
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end) {
    if (*at == ' ' || *at == '\n') {
      ++at;
      continue;
    }
    double v = 0;
    const auto [next, error] = std::from_chars(at, end, v);
    if (error != std::errc{}) break;
    result.values.push_back(v);
    at = next;
  }
  return result;
}

double MiB(long kb) { return static_cast<double>(kb) / 1024.0; }

void PrintGap(const ChildResult& load) {
  const int handovers = static_cast<int>(load.values[2]);
  if (handovers == 0)
    std::printf("longest gap:       FAILED: no hand-over to the event loop was seen\n");
  else
    std::printf("longest gap:       %8.1f ms between %d hand-overs (goal <= 50)\n", load.values[1],
                handovers);
}

bool Complete(const ChildResult& r, std::size_t values, const char* what) {
  if (r.ok && r.values.size() >= values) return true;
  std::printf("%s: FAILED (the measuring process did not finish)\n", what);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    if (mode == "load") return RunLoadChild(path);
    if (mode == "plain") return RunPlainChild(path);
    if (mode == "empty") return RunEmptyChild();
    if (mode == "ops" && argc == 5) return RunOpsChild(path, QString::fromLocal8Bit(argv[4]));
    return 2;
  }
  if (argc == 4 && std::strcmp(argv[1], "--load") == 0) {
    // One load on its own, against the peak memory given in MiB.
    const ChildResult load = Spawn(argv[0], {"load", argv[2]});
    if (Complete(load, 5, "window load")) {
      std::printf("window load:       %8.1f ms, peak %6.1f MiB for %.0f records (goal: peak <= %s MiB)\n",
                  load.values[0], MiB(load.peak_kb), load.values[4], argv[3]);
      if (load.values.size() > 5)
        std::printf("shown:             %8.1f ms from the process's start to the lines shown\n",
                    load.values[5]);
    }
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--empty") == 0) {
    // The window's start without a file, as a whole process.
    const ChildResult empty = Spawn(argv[0], {"empty", "-"});
    if (Complete(empty, 1, "empty start"))
      std::printf("empty start:       %8.1f ms from the process's start to the window shown\n",
                  empty.values[0]);
    return 0;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: ui_bench FILE [LARGE_FILE] | ui_bench --load FILE PEAK_GOAL_MIB | ui_bench --empty\n");
    return 2;
  }
  const std::string file = argv[1];
  const ChildResult load = Spawn(argv[0], {"load", file});
  const ChildResult plain = Spawn(argv[0], {"plain", file});
  // Copy and Save As are judged on the large file, where there is one.
  const std::string ops_file = argc == 3 ? argv[2] : file;
  const ChildResult ops = Spawn(argv[0], {"ops", ops_file, ops_file + ".saved.txt"});
  const ChildResult small_ops =
      argc == 3 ? Spawn(argv[0], {"ops", file, file + ".saved.txt"}) : ChildResult{};
  if (Complete(load, 5, "window load") && Complete(plain, 1, "setPlainText")) {
    std::printf("== %.0f records\n", load.values[4]);
    std::printf("window load:       %8.1f ms, peak %6.1f MiB (goal: peak <= 120 MiB)\n",
                load.values[0], MiB(load.peak_kb));
    std::printf("setPlainText:      %8.1f ms, peak %6.1f MiB\n", plain.values[0],
                MiB(plain.peak_kb));
    std::printf("speed-up:          %8.1f x (goal >= 30)\n",
                load.values[0] > 0 ? plain.values[0] / load.values[0] : 0.0);
    PrintGap(load);
  }
  if (Complete(ops, 8, "select all + copy, save as")) {
    std::printf("== copy and save of the %s file\n", argc == 3 ? "large" : "same");
    std::printf("select all + copy: %8.1f ms, memory +%.1f MiB%s (goal <= 100 ms, <= 50 MiB)\n",
                ops.values[0], ops.values[1], ops.values[2] == 1 ? "" : ", NO TEXT");
    const double ratio = ops.values[4] > 0 ? ops.values[3] / ops.values[4] : 0;
    std::printf("save as:           %8.1f ms, %.0f bytes; tirdump %.1f ms: %.2f x (goal <= 1.2)\n",
                ops.values[3], ops.values[7], ops.values[4], ratio);
    std::printf("longest gap:       %8.1f ms between %d hand-overs during a save (goal <= 50)\n",
                ops.values[5], static_cast<int>(ops.values[6]));
  }
  if (argc == 3 && Complete(small_ops, 8, "save as of the small file")) {
    std::printf("save as, small:    %8.1f ms, %.0f bytes; tirdump %.1f ms (goal <= 500 ms for 1,000,000 lines)\n",
                small_ops.values[3], small_ops.values[7], small_ops.values[4]);
  }
  if (argc == 3) {
    const ChildResult large = Spawn(argv[0], {"load", argv[2]});
    if (Complete(large, 5, "large window load")) {
      std::printf("== %.0f records\n", large.values[4]);
      const double budget = plain.values.empty() ? 0 : 0.2 * plain.values[0];
      std::printf(
          "window load:       %8.1f ms, peak %6.1f MiB (goal: <= %.1f ms, a fifth of "
          "setPlainText above; peak <= 200 MiB)\n",
          large.values[0], MiB(large.peak_kb), budget);
      if (!load.values.empty() && large.values[4] > load.values[4]) {
        // What each record more costs: the growth of the peak between the two files.
        std::printf("held per record:   %8.1f bytes (goal <= 12; peak growth from %.0f to %.0f records)\n",
                    static_cast<double>(large.peak_kb - load.peak_kb) * 1024.0 /
                        (large.values[4] - load.values[4]),
                    load.values[4], large.values[4]);
      }
      std::printf("Ctrl+End + paint:  %8.1f ms (goal <= 50)\n", large.values[3]);
      PrintGap(large);
    }
  }
  return 0;
}
