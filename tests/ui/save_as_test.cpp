// Save As as long work: refused onto the loaded buffer file, cancelled half way or while a
// FIFO's reader stopped reading, edits made meanwhile kept; and under limits of the process.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <functional>

#include "main_window_fixture.h"
#include "window/SaveText.h"
#include "tirview/core/record/record_csv.h"
#include "tirview/platform/cp1251.h"

namespace tirview::ui::testing {
namespace {

// The file's bytes as the plain rule gives them: CR LF for each break, then code page 1251.
QByteArray SavedBytes(QString text) {
  // The parameter is the function's own copy, so the replacement leaves the caller's string alone.
  // "a\nb" comes out as the four bytes 61 0D 0A 62.
  return platform::EncodeCp1251(text.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

// Fixture for saves made in the test's own thread. SaveAs comes back once the save has ended, so
// whatever has to happen in between is arranged beforehand with DuringTheSave, whose timer ticks
// from the event loop that runs meanwhile. Tests then look at the captured errors, at the target
// and at what else lies in the folder.
class SaveAsTest : public MainWindowTest {
 protected:
  // Loads `count` records from "calls.buf" and returns its path.
  QString Load(int count) {
    const QString path = WriteFile(dir, "calls.buf", MakeRecords(count));
    Open(path);
    return path;
  }

  // Runs `step` every millisecond while the save runs, until it returns true.
  void DuringTheSave(std::function<bool()> step) {
    // The form owns the timer, so it goes away with the window even if `step` never returned true.
    // Steps hold the test's locals by reference and must not be run after the test body has left
    // them.
    auto* timer = new QTimer(form.get());
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, form.get(), [this, timer, step = std::move(step)] {
      // IsSaving is asked first: ticks that come before the save has begun, or after it has ended,
      // do not run the step.
      if (form->IsSaving() && step()) timer->stop();
    });
    timer->start();
  }

  // The files in the folder besides the buffer file.
  QStringList Others() const {
    // QDir::System is needed to list a FIFO too; QDir::Files alone gives regular files.
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::System);
    names.removeAll(QStringLiteral("calls.buf"));
    return names;
  }

  // Takes the error display's texts for as long as the fixture lives, so a refused or failed save
  // adds a string here that the test can compare.
  CapturedErrors errors;
};

// Compares files by identity, not by name or content: a symbolic link, a hard link and a path with
// "/./" differ as strings from the loaded path yet lead to the same file, while a copy with equal
// bytes is a different file and may be overwritten.
TEST_F(SaveAsTest, TheLoadedBufferFileIsRefusedByWhateverNameLeadsToIt) {
  const QString buffer = Load(30);
  const QByteArray records = ReadFile(buffer);
  const QString link = dir.filePath("link.buf");
  const QString hard = dir.filePath("hard.buf");
  ASSERT_TRUE(QFile::link(buffer, link));
  // The leading :: reaches the POSIX function, which the local variable `link` would otherwise
  // hide.
  ASSERT_EQ(::link(QFile::encodeName(buffer).constData(), QFile::encodeName(hard).constData()), 0);
  const QString refused = QStringLiteral("Файл вывода совпадает с входным файлом.");
  for (const QString& target : {buffer, link, hard, dir.path() + "/./calls.buf"}) {
    // Emptied for each target, so that a size of 1 below means one message from this very attempt.
    errors.texts.clear();
    SaveAs(target);
    ASSERT_EQ(errors.texts.size(), 1u) << target.toStdString();
    EXPECT_EQ(errors.texts[0], refused);
    EXPECT_EQ(ReadFile(buffer), records);
    // A save that put a new file in the place of the name would leave a regular file here instead
    // of the link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(form->IsModified() == false);
  }
  // Another file of the same bytes is no such file.
  const QString copy = WriteFile(dir, "copy.buf", records.toStdString());
  errors.texts.clear();
  SaveAs(copy);
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_EQ(ReadFile(copy), SavedBytes(PlainText(*memo)));
}

// The CSV rows tirdump --csv writes for `records`, after its header.
QByteArray CsvOf(const std::vector<std::string>& records) {
  std::string csv(kCsvHeader);
  for (const std::string& bytes : records) {
    RawRecord raw;
    std::copy(bytes.begin(), bytes.end(), raw.bytes.begin());
    AppendCsvRow(DecodeRecord(raw), csv);
  }
  return QByteArray::fromStdString(csv);
}

TEST_F(SaveAsTest, CsvHoldsTheRowsOfTheLinesInRecordFormEditsIncludedAndTellsHowManyWereLeftOut) {
  const std::vector<std::string> records = {
      MakeRecord("12345", "111", 1700000000, 1700000060),
      MakeRecord("8123456", "112", 1700003600, 1700003500),  // a negative duration
      MakeRecord("54321", "113", 1700010000, 1700010001),
  };
  Open(WriteFile(dir, "calls.buf", records[0] + records[1] + records[2]));
  const QString csv = dir.filePath("calls.csv");
  SaveAs(csv);
  EXPECT_EQ(ReadFile(csv), CsvOf(records));
  EXPECT_TRUE(form->StripNote().isEmpty());
  EXPECT_FALSE(form->IsModified());

  // Every line typed anew: the second's number changed, a note between them.
  QStringList lines = PlainText(*memo).split(QLatin1Char('\n'));
  lines[1].replace(QStringLiteral("112"), QStringLiteral("999"));
  lines.insert(2, QStringLiteral("заметка | не запись"));
  SetText(*memo, lines.join(QLatin1Char('\n')));
  SaveAs(csv);
  EXPECT_EQ(ReadFile(csv), CsvOf({records[0], MakeRecord("8123456", "999", 1700003600, 1700003500),
                                  records[2]}));
  EXPECT_EQ(form->StripNote(), QStringLiteral("В CSV не вошло строк не в виде записи: 1"));
  // The rows are not the text: its edits are still to be saved.
  EXPECT_TRUE(form->IsModified());
}

// A full disk (a tmpfs of 1 MB, far less than the text) fails the save with the old file whole
// and no temporary file left.
TEST_F(SaveAsTest, AFullDiskKeepsTheOldFileWholeAndLeavesNoTemporaryFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  Load(100000);
  const QString disk = dir.filePath("disk");
  ASSERT_TRUE(QDir(dir.path()).mkdir("disk"));
  if (QProcess::execute("/bin/mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", disk}) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  const QString target = WriteFile(dir, "disk/out.txt", "old text");
  SaveAs(target);
  const QByteArray old_text = ReadFile(target);
  const QStringList names = QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::System);
  QProcess::execute("/bin/umount", {disk});
  EXPECT_EQ(errors.texts, std::vector<QString>{QStringLiteral("Ошибка записи потока.")});
  EXPECT_EQ(old_text, QByteArray("old text"));
  EXPECT_EQ(names, QStringList{"out.txt"});
}

TEST_F(SaveAsTest, CancelledHalfWayItLeavesTheOldFileWholeAndNoTemporaryFile) {
  // A million records make the save last long enough for the timer to catch it at work.
  Load(1000000);
  const QString target = WriteFile(dir, "out.txt", "old text");
  bool halfway = false;
  int ticks = 0;
  DuringTheSave([&] {
    ++ticks;  // the window answers meanwhile
    // Cancelled once the temporary file beside the target holds some of the text.
    for (const QFileInfo& file : QDir(dir.path()).entryInfoList({"out.txt.*"}, QDir::Files)) {
      // An empty temporary file would only show that the save had begun. A size above 0 shows that
      // text was already written, so the cancel has something to clean up.
      if (file.size() > 0) {
        halfway = true;
        Command("Action1")->trigger();
        return true;
      }
    }
    // Nothing written yet: the timer goes on and looks again at its next tick.
    return false;
  });
  SaveAs(target);
  EXPECT_TRUE(halfway) << "the save ended before it could be cancelled";
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_FALSE(form->IsSaving());
  EXPECT_EQ(ReadFile(target), QByteArray("old text"));
  // Equality with the one name also proves that no "out.txt.*" file was left behind.
  EXPECT_EQ(Others(), QStringList{"out.txt"});
  ExpectIdle();
  EXPECT_TRUE(Command("FileSaveAs2")->isEnabled());
  EXPECT_TRUE(Command("FileOpen2")->isEnabled());
}

TEST_F(SaveAsTest, EscCancelsItToo) {
  Load(1000000);
  // Esc goes to the text area at the first tick of the save, however much is written by then. The
  // target did not exist before, so the folder must hold nothing but the buffer file afterwards.
  DuringTheSave([&] {
    QTest::keyClick(memo, Qt::Key_Escape);
    return true;
  });
  SaveAs(dir.filePath("out.txt"));
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_EQ(Others(), QStringList{});
}

TEST_F(SaveAsTest, WritesTheTextAsChosenWhileEditsMadeMeanwhileStay) {
  Load(300000);
  // Taken before SaveAs, while the text is still unedited; the file is compared with this and not
  // with what the memo holds at the end.
  const QByteArray chosen = SavedBytes(PlainText(*memo));
  DuringTheSave([&] {
    memo->Select({0, 0}, {0, 0});
    QTest::keyClicks(memo, "typed ");
    return true;
  });
  const QString target = dir.filePath("out.txt");
  SaveAs(target);
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_EQ(ReadFile(target), chosen);
  EXPECT_TRUE(memo->Document().Line(0).starts_with(u"typed "));
  EXPECT_TRUE(form->IsModified());
}

TEST_F(SaveAsTest, AFifoWhoseReaderStoppedReadingIsCancelled) {
  Load(20000);  // far more than a pipe holds
  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // O_NONBLOCK lets the open succeed with no writer yet and keeps the read in the timer step from
  // blocking the thread that runs the window. The reader has to exist before SaveAs opens the
  // other end.
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  QElapsedTimer stuck;
  qint64 read_bytes = 0;
  qint64 cancel_ms = -1;
  DuringTheSave([&] {
    // First phase: poll until one read brings something. With no writer the read gives 0 and with
    // an empty pipe -1, and both leave read_bytes at 0 for the next tick.
    if (read_bytes == 0) {
      char some[8192];
      const ssize_t n = ::read(reader, some, sizeof some);
      if (n > 0) {
        read_bytes = n;  // and no more: the reader stops here
        stuck.start();
      }
      return false;
    }
    // Second phase: 300 ms without reading give the pipe time to fill, so that the cancel meets a
    // writer that cannot go on.
    if (stuck.elapsed() < 300) return false;
    Command("Action1")->trigger();
    cancel_ms = stuck.elapsed();
    return true;
  });
  SaveAs(fifo);
  // Measured before the reader is closed. Closing it earlier would break the pipe and end the
  // write by an error rather than by the cancel.
  const qint64 ended_ms = stuck.elapsed();
  ::close(reader);
  EXPECT_GT(read_bytes, 0);
  ASSERT_GE(cancel_ms, 0) << "the save ended while the reader read nothing";
  EXPECT_LT(ended_ms - cancel_ms, 1000);
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_FALSE(form->IsSaving());
  ExpectIdle();
  struct stat st {};
  // lstat looks at the name itself: it must still be the FIFO and not a regular file put in its
  // place.
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(LinesShown(), 20000);
}

TEST_F(SaveAsTest, ClosingDuringTheSaveClosesOnceItIsWritten) {
  // Enough records for the close to arrive while the save still runs.
  Load(300000);
  const QByteArray chosen = SavedBytes(PlainText(*memo));
  bool open_disabled = false;
  DuringTheSave([&] {
    open_disabled = !Command("FileOpen2")->isEnabled() && !Command("FileSaveAs2")->isEnabled();
    form->close();
    return true;
  });
  const QString target = dir.filePath("out.txt");
  SaveAs(target);
  EXPECT_TRUE(open_disabled);
  // The close asked for in the timer step is put off: the window is still there when SaveAs
  // returns and goes once the event loop has run again.
  EXPECT_TRUE(form->isVisible()) << "closed before the save had ended";
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ReadFile(target), chosen);
}

TEST_F(SaveAsTest, StopDuringASaveChosenDuringALoadCancelsTheSaveAndTheLoadGoesOn) {
  const QString buffer = WriteFile(dir, "calls.buf", MakeRecords(1000000));
  // A pipe of one page whose reader reads nothing: the save of the lines read so far, however
  // few, goes on until it is cancelled.
  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  bool saved = false;
  AtEachHandover([&] {
    // At the load's first hand-over, which follows its first records: the rest is to come.
    if (!form->IsLoading() || saved) return;
    saved = true;
    DuringTheSave([&] {
      Command("Action1")->trigger();
      return true;
    });
    SaveAs(fifo);
    EXPECT_TRUE(form->IsLoading());
    EXPECT_TRUE(Command("Action1")->isEnabled());
    EXPECT_TRUE(progress->isVisible());
  });
  Open(buffer);
  ::close(reader);
  EXPECT_TRUE(saved);
  EXPECT_EQ(LinesShown(), 1000000);
  EXPECT_EQ(Others(), QStringList{QStringLiteral("pipe")});
  ExpectIdle();
}

// --- Limits of the process ------------------------------------------------------------------

struct ChildRun {
  // The defaults describe a failed run, so a child that had to be killed fails the NormalExit
  // assertion of the tests.
  int exit_code = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QStringList lines;  // what the error display showed, then "lines N"
};

ChildRun RunViewerChild(const QStringList& args) {
  QProcess child;
  child.start(QStringLiteral(VIEWER_CHILD_PATH), args);
  ChildRun run;
  if (!child.waitForFinished(120000)) {
    // After the kill the child is waited for again, so that it is gone before its QProcess is
    // destroyed.
    child.kill();
    child.waitForFinished();
    return run;
  }
  run.exit_code = child.exitCode();
  run.status = child.exitStatus();
  // Skipping empty parts drops the piece after the last line break: "a\nlines 5\n" gives two
  // lines, not three.
  run.lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return run;
}

// Runs in a process of its own, so the limit does not touch the tests. Writing past a file size
// limit raises SIGXFSZ, which by default ends the process; a normal exit shows that the write
// failed with an error that could be reported.
TEST_F(SaveAsTest, PastTheFileSizeLimitTheViewerSaysSoAndKeepsTheOldFile) {
  const QString buffer = WriteFile(dir, "calls.buf", MakeRecords(100));
  const QString target = WriteFile(dir, "out.txt", "old text");
  const ChildRun run = RunViewerChild({"save", buffer, target});
  ASSERT_EQ(run.status, QProcess::NormalExit) << "a signal ended the viewer";
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines, (QStringList{"Ошибка записи потока.", "lines 100"}));
  EXPECT_EQ(ReadFile(target), QByteArray("old text"));
  EXPECT_EQ(Others(), QStringList{"out.txt"});
}

// A logout ends the viewer with SIGTERM or SIGHUP, maybe half-way through a long save: the
// old file stays whole and the temporary file goes with the program.
TEST_F(SaveAsTest, AStopSignalDuringASaveLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string block = MakeRecords(100000);
  QFile file(dir.filePath("calls.buf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  for (int i = 0; i < 30; ++i) file.write(block.data(), static_cast<qint64>(block.size()));
  file.close();
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    const QString target = WriteFile(dir, "out.txt", "old text");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().toLocal8Bit().constData(), IN_CREATE), 0);
    QProcess child;
    child.start(QStringLiteral(VIEWER_CHILD_PATH), {"term", file.fileName(), target});
    ASSERT_TRUE(child.waitForStarted());
    // Waits for the temporary file to be made, then ends the viewer.
    bool made = false;
    alignas(inotify_event) char events[4096];
    while (!made) {
      const ssize_t n = ::read(watch, events, sizeof events);
      ASSERT_GT(n, 0);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && QByteArray(event->name).endsWith(".tmp")) made = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    ::close(watch);
    ::kill(static_cast<pid_t>(child.processId()), sig);
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the save ended before the signal";
    EXPECT_EQ(ReadFile(target), QByteArray("old text"));
    EXPECT_EQ(Others(), QStringList{"out.txt"});
  }
}

TEST_F(SaveAsTest, RunningOutOfMemoryDuringALoadIsToldAndTheLinesReadStay) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer holds far more address space than any limit";
#endif
  // 3,000,000 records take far more than the 64 MB left to the child.
  const std::string block = MakeRecords(100000);
  QFile file(dir.filePath("huge.buf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  for (int i = 0; i < 30; ++i) file.write(block.data(), static_cast<qint64>(block.size()));
  // Closed before the child starts, since bytes still in QFile's buffer would be missing from what
  // it loads.
  file.close();
  const ChildRun run = RunViewerChild({"load", file.fileName(), "64"});
  ASSERT_EQ(run.status, QProcess::NormalExit) << "the viewer crashed";
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.lines.size(), 2);
  EXPECT_EQ(run.lines[0], QStringLiteral("Недостаточно памяти."));
  const long long lines = run.lines[1].mid(6).toLongLong();
  EXPECT_GT(lines, 0);
  EXPECT_LT(lines, 3000000);
}

// From a limit the viewer barely starts under to one the whole file fits in, a load ends with
// "Недостаточно памяти" told (in a message box, or in the bottom strip where no box would fit)
// or with every line: never with a crash, and never waiting for ever.
TEST_F(SaveAsTest, UnderAnyAddressSpaceLimitALoadEndsToldOrWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer holds far more address space than any limit";
#endif
  constexpr int kRecords = 5000000;
  const std::string block = MakeRecords(100000);
  QFile file(dir.filePath("huge.buf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  for (int i = 0; i < kRecords / 100000; ++i)
    file.write(block.data(), static_cast<qint64>(block.size()));
  file.close();
  int told = 0;
  int whole = 0;
  for (const int megabytes : {100, 120, 150, 200, 300, 500, 1000, 2000, 4000}) {
    SCOPED_TRACE(megabytes);
    const ChildRun run = RunViewerChild({"limited", file.fileName(), QString::number(megabytes)});
    ASSERT_EQ(run.status, QProcess::NormalExit) << "the viewer crashed or never ended";
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_FALSE(run.lines.isEmpty());
    if (run.lines.back() == QStringLiteral("lines %1").arg(kRecords)) {
      EXPECT_EQ(run.lines.size(), 1) << run.lines.join('|').toStdString();
      ++whole;
      continue;
    }
    const QStringList kTold = {QStringLiteral("box Недостаточно памяти."),
                               QStringLiteral("strip Недостаточно памяти")};
    ASSERT_EQ(run.lines.size(), 2) << run.lines.join('|').toStdString();
    EXPECT_TRUE(kTold.contains(run.lines[0])) << run.lines[0].toStdString();
    ++told;
  }
  EXPECT_GT(told, 0) << "memory never ran out";
  EXPECT_GT(whole, 0) << "the file never fitted";
}

}  // namespace
}  // namespace tirview::ui::testing
