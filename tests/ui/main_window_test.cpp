// The main window driven as a person would: commands, a load, Stop, Save As, edit commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "shared/ErrorDisplay.h"
#include "shared/WindowLook.h"
#include "main_window_fixture.h"

namespace tirview::ui {
namespace {

using testing::CapturedErrors;
using testing::ExpectedText;
using testing::MakeRecords;
using testing::ReadFile;
using testing::ScriptedDialog;
using testing::WriteFile;

using testing::MainWindowTest;

// Returns the actions' texts in list order, so one comparison covers wording, order and count. A
// separator has no text and appears as "", which is how the expected menu lists below mark it.
QStringList Captions(const QList<QAction*>& actions) {
  QStringList captions;
  for (const QAction* a : actions) captions << a->text();
  return captions;
}

TEST_F(MainWindowTest, StartsIdleWithCaptionsMenusAndSize) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Просмотр документации Тирвал"));
  // The expected size is that of the outer rectangle, title bar and borders included, so a change
  // of the client area alone can break it.
  EXPECT_EQ(form->frameGeometry().size(), QSize(654, 365));
  ExpectIdle();
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // QFontInfo describes the font the system really matched, where QFont would only repeat what was
  // asked for. A missing family replaced by a proportional one is therefore caught.
  EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch());

  const QMenuBar* bar = form->findChild<QMenuBar*>("MainMenuActionBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Captions(bar->actions()), (QStringList{"Файл", "Правка", "О программе"}));
  const QList<QAction*> menus = bar->actions();
  EXPECT_EQ(Captions(menus[0]->menu()->actions()),
            (QStringList{"Открыть", "Сохранить как", "Стоп", "Следить за файлом", "Выход"}));
  EXPECT_EQ(Captions(menus[1]->menu()->actions()),
            (QStringList{"Вырезать", "Копировать", "Вставить", "Выделить все", "Назад", "Удалить",
                         "", "Найти…", "Перейти к строке…", "Фильтр…", "Сводка…"}));
  const QToolBar* tools = form->findChild<QToolBar*>("ActionToolBar1");
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(Captions(tools->actions()), (QStringList{"Открыть", "Сохранить как", "Стоп", "Выход"}));
  EXPECT_EQ(tools->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

// The tolerance of one pixel is for integer centres: QRect::center() halves with rounding, so two
// rectangles with the same middle can report centres one pixel apart when one has an even width
// and the other an odd one.
TEST_F(MainWindowTest, FirstStartIsCentredByItsOuterRectangle) {
  const QRect frame = form->frameGeometry();
  const QPoint centre = form->screen()->availableGeometry().center();
  EXPECT_LE(std::abs(frame.center().x() - centre.x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - centre.y()), 1);
}

TEST_F(MainWindowTest, MenuBarIsTwentyThreeHighAndItsMenusUseItsFont) {
  QMenuBar* bar = form->findChild<QMenuBar*>("MainMenuActionBar1");
  ASSERT_NE(bar, nullptr);
  // The height of 23 is meant for 96 dots per inch and scales with the bar's own value. At 96 it
  // stays 23, at 120 it is 28.75 and rounds to 29, at 144 it is 34.5 and rounds to 35.
  const int height = static_cast<int>(std::lround(23 * bar->logicalDpiY() / 96.0));
  EXPECT_EQ(bar->height(), height);
  for (QAction* item : bar->actions()) {
    SCOPED_TRACE(item->text().toStdString());
    // The highlight of an open menu covers the bar from top to bottom.
    EXPECT_EQ(bar->actionGeometry(item).height(), height);
    if (item->menu()) {
      EXPECT_EQ(item->menu()->font(), bar->font());
    }
  }
  // Without this the font comparison in the loop could pass for the wrong reason: if the bar kept
  // the application font, its menus would match it without having been given anything.
  EXPECT_NE(bar->font(), QApplication::font());
}

TEST_F(MainWindowTest, CommandsCarryShortcutsHintsAndStartState) {
  struct Case {
    const char* name;
    QKeySequence shortcut;
    const char* hint;
    bool enabled;
  };
  const Case cases[] = {
      {"FileOpen2", QKeySequence("Ctrl+O"), "Open|Opens an existing file", true},
      {"FileSaveAs2", QKeySequence("Ctrl+S"), "Save As|Saves the active file with a new name",
       true},
      {"Action1", QKeySequence("Esc"), "", false},
      {"FileExit2", QKeySequence(), "Exit|Quits the application", true},
      {"EditCut2", QKeySequence("Ctrl+X"), "Cut|Cuts the selection and puts it on the Clipboard",
       false},
      {"EditCopy2", QKeySequence("Ctrl+C"),
       "Copy|Copies the selection and puts it on the Clipboard", false},
      {"EditSelectAll2", QKeySequence("Ctrl+A"), "Select All|Selects the entire document", false},
      {"EditUndo2", QKeySequence("Ctrl+Z"), "Undo|Reverts the last action", false},
      {"EditDelete2", QKeySequence("Del"), "Delete|Erases the selection", false},
      {"EditFind1", QKeySequence("Ctrl+F"), "Find|Finds text in the document", true},
      {"EditGoTo1", QKeySequence("Ctrl+G"), "Go To Line|Moves the caret to a line by its number",
       true},
      {"Action2", QKeySequence(), "", true},
  };
  // The rows are read right after the window starts, with no text, no selection and no menu
  // opened. A command that depends on one of these must therefore begin disabled, as Stop
  // ("Action1") does while no load runs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAction* action = Command(c.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), c.shortcut);
    EXPECT_EQ(action->property("hint").toString(), QString::fromUtf8(c.hint));
    EXPECT_EQ(action->isEnabled(), c.enabled);
  }
  // The loop compares key codes; this compares the wording shown beside the command, which could
  // differ while the key stays the same.
  EXPECT_EQ(Command("EditDelete2")->shortcut().toString(QKeySequence::NativeText), "Del");
}

TEST_F(MainWindowTest, LoadShowsExactlyTheLinesAndEndsIdle) {
  // A record takes 44 bytes, so the ten bytes added after the fiftieth are too few for another
  // one. They must not produce a line: the count stays 50.
  const std::string bytes = MakeRecords(50) + std::string(10, '\x7f');
  const QString path = WriteFile(dir, "calls.buf", bytes);
  Open(path);
  EXPECT_EQ(testing::PlainText(*memo), ExpectedText(bytes));
  EXPECT_EQ(LinesShown(), 50);
  // Loaded text is the starting point for undo. If the load were recorded as an edit, Ctrl+Z
  // straight after opening would take the file's lines away.
  EXPECT_FALSE(memo->Document().CanUndo());
  // Kept current without the menu being opened, so Ctrl+A works as the command.
  EXPECT_TRUE(Command("EditSelectAll2")->isEnabled());
  ExpectIdle();
}

TEST_F(MainWindowTest, DuringALoadStopIsEnabledAndTheTextAreaHidden) {
  const QString path = WriteFile(dir, "calls.buf", MakeRecords(20));
  bool seen = false;
  // The timer is queued before Open and can fire only when events are next processed, which has to
  // happen inside the load for the expectations in the callback to hold.
  QTimer::singleShot(0, form.get(), [&] {
    seen = true;
    EXPECT_TRUE(form->IsLoading());
    EXPECT_TRUE(Command("Action1")->isEnabled());
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(memo->isVisible());
    // The strip stays at the bottom of the window while the text area above it is hidden.
    const QWidget* panel = form->findChild<QWidget*>("Panel");
    // An ASSERT inside a lambda leaves only the lambda. The load and the checks after Open still
    // run, but the test is marked as failed.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry().bottom(), panel->parentWidget()->rect().bottom());
  });
  Open(path);
  // The callback's expectations count for nothing if it never ran, so its having run is checked
  // separately.
  EXPECT_TRUE(seen);
  ExpectIdle();
}

TEST_F(MainWindowTest, DuringALoadTheProgressStripStaysAtTheBottom) {
  const QString path = WriteFile(dir, "calls.buf", MakeRecords(20));
  const QFrame* panel = form->findChild<QFrame*>("Panel");
  ASSERT_NE(panel, nullptr);
  const QRect idle = panel->geometry();
  // Starts as an empty rectangle, so the comparison with the idle geometry also fails if the
  // callback never runs.
  QRect loading;
  QTimer::singleShot(0, form.get(), [&] {
    loading = panel->geometry();
    EXPECT_FALSE(memo->isVisible());
    EXPECT_FALSE(Command("EditSelectAll2")->isEnabled());
  });
  Open(path);
  EXPECT_EQ(loading, idle);
  EXPECT_EQ(idle.bottom(), form->centralWidget()->rect().bottom());
}

TEST_F(MainWindowTest, StopAtTheFirstHandoverLeavesOneLine) {
  const std::string bytes = MakeRecords(1000);
  const QString path = WriteFile(dir, "calls.buf", bytes);
  // Stop is triggered on the first turn of the event loop inside the load. By then one record has
  // been taken, so the text must equal that of the first 44 bytes, not an empty document.
  QTimer::singleShot(0, form.get(), [&] { Command("Action1")->trigger(); });
  Open(path);
  EXPECT_EQ(testing::PlainText(*memo), ExpectedText(bytes.substr(0, 44)));
  ExpectIdle();
}

// Records enough for a load to last well past its third hand-over (about 20 ms in), even
// on a fast machine.
constexpr int kLongLoad = 1000000;

TEST_F(MainWindowTest, StopLaterLeavesTheLinesReadUpToThatRecord) {
  const std::string bytes = MakeRecords(kLongLoad);
  const QString path = WriteFile(dir, "calls.buf", bytes);
  int handovers = 0;
  // Starts at -1 so that the later check for more than 0 also fails if no hand-over came. The
  // callback takes one off the document's line count for the empty line after the last break:
  // three loaded records make four document lines and give 3.
  int lines_when_stopped = -1;
  // The callback may also run with no load in progress. The test of IsLoading comes first and cuts
  // the condition short, so such calls do not use up the count, and only the first hand-over of
  // the load acts.
  AtEachHandover([&] {
    // The load's first hand-over follows its first records: the rest is still to come.
    if (!form->IsLoading() || ++handovers != 1) return;
    // The text area holds every line read so far, the current record's included.
    lines_when_stopped = static_cast<int>(memo->Document().LineCount()) - 1;
    Command("Action1")->trigger();
  });
  Open(path);
  ASSERT_GT(lines_when_stopped, 0);
  EXPECT_LT(lines_when_stopped, kLongLoad);
  // Nothing may be added between Stop and the end of Open: a record read after the command was
  // handled would make this count larger than the one noted in the callback.
  EXPECT_EQ(LinesShown(), lines_when_stopped);
  EXPECT_EQ(testing::PlainText(*memo),
            ExpectedText(bytes.substr(0, static_cast<std::size_t>(lines_when_stopped) * 44)));
  ExpectIdle();
}

// The save runs nested in the load, from its hand-over callback. Two things must hold: the file
// ends at the lines shown at that moment, and the load then goes on to its last record, which the
// final line count proves.
TEST_F(MainWindowTest, SaveAsDuringALoadWritesEveryLineReadSoFar) {
  const std::string bytes = MakeRecords(kLongLoad);
  const QString path = WriteFile(dir, "calls.buf", bytes);
  const QString saved = dir.filePath("during.txt");
  int handovers = 0;
  int lines_when_saved = -1;
  AtEachHandover([&] {
    // The load's first hand-over follows its first records: the rest is still to come.
    if (!form->IsLoading() || ++handovers != 1) return;
    lines_when_saved = LinesShown();
    SaveAs(saved);
  });
  Open(path);
  ASSERT_GT(lines_when_saved, 0);
  EXPECT_LT(lines_when_saved, kLongLoad);
  QString expected = ExpectedText(bytes.substr(0, static_cast<std::size_t>(lines_when_saved) * 44));
  // The replace changes the expected text in place before it is encoded. The saved file is in
  // CP1251, which agrees with Latin-1 on ASCII, so this comparison relies on the record lines
  // holding only ASCII.
  EXPECT_EQ(ReadFile(saved), expected.replace("\n", "\r\n").toLatin1());
  EXPECT_EQ(LinesShown(), kLongLoad);
}

TEST_F(MainWindowTest, OpenDuringALoadStopsItAndLoadsTheNewFile) {
  const QString first = WriteFile(dir, "first.buf", MakeRecords(200000));
  const std::string second_bytes = MakeRecords(7);
  const QString second = WriteFile(dir, "second.buf", second_bytes);
  bool reopened = false;
  // The second Open runs inside the first one, from its event processing, so the outer load
  // resumes after the inner one has finished. It must then stop without adding its own lines, or
  // the text would be a mix of both files.
  QTimer::singleShot(0, form.get(), [&] {
    reopened = true;
    Open(second);
  });
  Open(first);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(testing::PlainText(*memo), ExpectedText(second_bytes));
  ExpectIdle();
}

// Exit arrives while Open is still on the stack. Closing only hides the window, which the fixture
// still owns, so the load can unwind and the line count can be read afterwards.
TEST_F(MainWindowTest, ExitDuringALoadStopsItAndCloses) {
  const QString path = WriteFile(dir, "calls.buf", MakeRecords(200000));
  QTimer::singleShot(0, form.get(), [&] { Command("FileExit2")->trigger(); });
  Open(path);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->IsLoading());
  EXPECT_LT(LinesShown(), 200000);
}

// A FIFO with no writer would hold the open, and the whole window with it, for ever.
TEST_F(MainWindowTest, AFileThatCannotBeReadKeepsThePreviousLinesAndSaysSo) {
  const std::string bytes = MakeRecords(3);
  Open(WriteFile(dir, "calls.buf", bytes));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("calls.fifo")).constData(), 0644), 0);
  // The first two cases look alike to the system, which reports "no such file" for a missing file
  // and for a missing folder. Two different messages are expected, so the error number alone
  // cannot choose between them.
  const std::pair<const char*, QString> cases[] = {
      {"no-such.buf", QStringLiteral("Файл не найден.")},
      {"no-such/calls.buf", QStringLiteral("Неверное имя файла.")},
      {"calls.fifo", QStringLiteral("В доступе к файлу отказано.")},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // A new capture for each case keeps the expected count at one; messages of an earlier case
    // would otherwise add up.
    CapturedErrors errors;
    Open(dir.filePath(QString::fromUtf8(name)));
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0], text);
    EXPECT_EQ(testing::PlainText(*memo), ExpectedText(bytes));
    ExpectIdle();
  }
}

TEST_F(MainWindowTest, SaveAsWritesTheTextInCp1251WithCrLf) {
  struct Case {
    const char* name;
    QString text;
    QByteArray bytes;
  };
  // No break is added at the end and none is dropped. In the last row Я is 0xDF and € is 0x88 in
  // CP1251, and the other two characters have no code there. The emoji takes two UTF-16 units but
  // must give a single question mark, hence two marks and not three.
  const Case cases[] = {
      {"empty", QString(), QByteArray()},
      {"no final break", QStringLiteral("ab\ncd"), QByteArray("ab\r\ncd")},
      {"final break", QStringLiteral("ab\n\n"), QByteArray("ab\r\n\r\n")},
      {"outside 1251", QStringLiteral("Я€漢😀"), QByteArray("\xdf\x88??")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SetText(*memo, c.text);
    const QString path = dir.filePath(QString::fromUtf8(c.name) + ".txt");
    SaveAs(path);
    EXPECT_EQ(ReadFile(path), c.bytes);
  }
}

TEST_F(MainWindowTest, SaveAfterALoadWritesEveryLineWithCrLf) {
  const std::string bytes = MakeRecords(5);
  Open(WriteFile(dir, "calls.buf", bytes));
  const QString path = dir.filePath("out.txt");
  SaveAs(path);
  QString expected = ExpectedText(bytes);
  expected.replace("\n", "\r\n");
  EXPECT_EQ(ReadFile(path), expected.toLatin1());
}

TEST_F(MainWindowTest, SaveIntoAMissingOrBadFolderSaysItCannotCreate) {
  WriteFile(dir, "plain-file", "x");
  // Two different failures: the first folder does not exist, and the second path uses a plain file
  // as though it were a folder.
  QStringList targets = {dir.filePath("missing/out.txt"), dir.filePath("plain-file/out.txt")};
  // Root writes into any folder, so the read-only one tells only for other users.
  QDir(dir.path()).mkdir("read-only");
  QFile::setPermissions(dir.filePath("read-only"), QFile::ReadOwner | QFile::ExeOwner);
  if (geteuid() != 0) targets << dir.filePath("read-only/out.txt");
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    CapturedErrors errors;
    testing::SetText(*memo, "text");
    SaveAs(target);
    ASSERT_EQ(errors.texts.size(), 1u);
    const QString text = errors.texts[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не могу создать файл \\\"%1\\\". ").arg(target)))
        << text.toStdString();
    // The system's reason follows, without its own full stop; the display adds one.
    EXPECT_TRUE(text.endsWith('.') && !text.endsWith(".."));
    // The message is known to begin with the pattern and to end with a full stop. Being longer
    // than the pattern plus that stop means at least one character of the system's reason stands
    // between them.
    EXPECT_GT(text.size(), QStringLiteral("Не могу создать файл \\\"%1\\\". .").arg(target).size());
  }
}

TEST_F(MainWindowTest, SaveOntoAFullDiskFailsAndKeepsTheOldFile) {
  const QString path = WriteFile(dir, "old.txt", "old contents");
  // The text of 100000 characters is far above the 4096 bytes allowed below, so the write has to
  // fail part-way and not merely at its end.
  testing::SetText(*memo, QString(100000, QLatin1Char('x')));
  // A file size limit makes writes fail as a full disk does, even for root.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit is lowered and the hard one stays, because a process without privileges
  // may raise its soft limit again but not its hard one.
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  CapturedErrors errors;
  SaveAs(path);
  // The limit holds for the whole process, so it is put back before the first ASSERT: returning
  // early with it still in force would break the writes of later tests.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], QStringLiteral("Ошибка записи потока."));
  EXPECT_EQ(ReadFile(path), QByteArray("old contents"));
  // Only the old file may remain; a temporary file left behind by the failed save would make this
  // two.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

bool IsRoot() { return ::geteuid() == 0; }

// Uses lstat, so a link is described as the link and not as the file it names. If the call fails,
// the failure is recorded and a zeroed structure is returned, which matches none of the type
// checks made by the callers.
struct stat StatOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
  return st;
}

// What a Save As target is made of, and what the save must leave there.
struct TargetCase {
  const char* name;
  // Runs before the save, in a folder made for this case alone, and returns the path to save to.
  // What it creates there, check looks at afterwards.
  std::function<QString(const QTemporaryDir&)> make;  // the name chosen in the dialog
  std::function<void(const QTemporaryDir&, const QString& target)> check;
};

// The bytes a save writes reach a FIFO's reader and a device; neither is replaced by a file,
// and a link stays a link to the file it names.
TEST_F(MainWindowTest, SaveAsWritesThroughLinksFifosAndDevices) {
  const QByteArray text("line\r\n");
  std::vector<TargetCase> cases = {
      {"a symbolic link to an old file",
       [](const QTemporaryDir& d) {
         WriteFile(d, "old.txt", "old text");
         // The link holds the bare name "old.txt", which the system resolves against the link's
         // own folder. A save that resolved it against the current directory would write
         // elsewhere, and old.txt would keep its old text.
         QFile::link("old.txt", d.filePath("link.txt"));
         return d.filePath("link.txt");
       },
       [&text](const QTemporaryDir& d, const QString& target) {
         EXPECT_TRUE(S_ISLNK(StatOf(target).st_mode));
         EXPECT_EQ(ReadFile(d.filePath("old.txt")), text);
       }},
  };
  // Opened without waiting before the save, the reader is there when the save opens the FIFO,
  // and what was written waits in the pipe until it is read.
  int reader = -1;
  cases.push_back({"a FIFO with its reader",
                   [&reader](const QTemporaryDir& d) {
                     const QByteArray fifo = QFile::encodeName(d.filePath("lines.fifo"));
                     EXPECT_EQ(::mkfifo(fifo.constData(), 0644), 0);
                     // Opening a FIFO for reading with O_NONBLOCK returns at once even with no
                     // writer. A blocking open would wait here for ever, since the save that
                     // writes comes later on this same thread.
                     reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
                     EXPECT_GE(reader, 0);
                     return d.filePath("lines.fifo");
                   },
                   [&](const QTemporaryDir&, const QString& target) {
                     char got[64] = {};
                     const ssize_t n = ::read(reader, got, sizeof got);
                     ::close(reader);
                     // The text "line\r\n" is 6 bytes, so one read into 64 takes it whole. A
                     // result of 0 or -1 becomes an empty array and fails the comparison, and a
                     // negative length never reaches QByteArray.
                     EXPECT_EQ(QByteArray(got, n > 0 ? static_cast<int>(n) : 0), text);
                     EXPECT_TRUE(S_ISFIFO(StatOf(target).st_mode));
                   }});
  // Making a device node needs root's privileges, so for other users the case is left out. The
  // node lies in the case's own folder, and a save that replaced it with a plain file would leave
  // the system's device alone.
  if (IsRoot()) {
    cases.push_back({"a device node of our own, as /dev/null",
                     [](const QTemporaryDir& d) {
                       EXPECT_EQ(::mknod(QFile::encodeName(d.filePath("null")).constData(),
                                         S_IFCHR | 0666, makedev(1, 3)),
                                 0);
                       return d.filePath("null");
                     },
                     [](const QTemporaryDir&, const QString& target) {
                       const struct stat st = StatOf(target);
                       EXPECT_TRUE(S_ISCHR(st.st_mode));
                       EXPECT_EQ(st.st_rdev, makedev(1, 3));
                     }});
  }
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir case_dir;
    const QString target = c.make(case_dir);
    CapturedErrors errors;
    testing::SetText(*memo, "line\n");
    SaveAs(target);
    EXPECT_TRUE(errors.texts.empty());
    c.check(case_dir, target);
  }
}

// Only this thread takes nobody's file-system identity, and root's powers over files with it.
class AsNobody {
 public:
  // setfsuid returns the identity it replaces, and that is the value the destructor gives back.
  // The destructor sets the group to 0, so an object of this class belongs only in a process
  // running as root with group 0.
  AsNobody() : previous_(static_cast<uid_t>(::setfsuid(65534))) { ::setfsgid(65534); }
  ~AsNobody() {
    ::setfsgid(0);
    ::setfsuid(previous_);
  }

 private:
  uid_t previous_;
};

// The temporary file cannot be made in the folder, but the file itself may be written.
// Written in place, the old file would be lost to a failure or a cancel half-way: the save is
// refused, naming the folder, and the old file stays as it was.
TEST_F(MainWindowTest, SaveIntoAFolderClosedToNewFilesLeavesTheOldFileAsItWas) {
  // A temporary folder is open only to its owner, so others are let through here. Otherwise nobody
  // could not reach the inner folder at all, and the refusal would come from the wrong place.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther);
  QDir(dir.path()).mkdir("read-only");
  const QString target = dir.filePath("read-only/out.txt");
  WriteFile(dir, "read-only/out.txt", "old text");
  // The target may be written by others, so opening it for writing would succeed. That leaves the
  // inner folder, which takes no new files, as the only reason for a refusal.
  QFile::setPermissions(
      target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
  QFile::setPermissions(dir.filePath("read-only"),
                        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  testing::SetText(*memo, "line\n");
  CapturedErrors errors;
  {
    // As root the identity is changed for the save alone, and the end of the block restores it
    // before the files are read and the permissions set back. For another user nothing is
    // constructed: the folder's missing write permission already stops its owner.
    std::optional<AsNobody> nobody;
    if (IsRoot()) nobody.emplace();
    SaveAs(target);
  }
  EXPECT_EQ(errors.texts,
            std::vector<QString>{QStringLiteral("Не могу создать временный файл в папке \\\"%1\\\", файл "
                                       "оставлен как был. В доступе к файлу отказано.")
                            .arg(dir.filePath("read-only"))});
  EXPECT_EQ(ReadFile(target), QByteArray("old text"));
  // The text has not reached the disk, so it must still count as changed; clearing the mark would
  // hide that there is something left to save.
  EXPECT_TRUE(memo->Document().IsModified());
  EXPECT_EQ(QDir(dir.filePath("read-only")).entryList(QDir::Files), QStringList{"out.txt"});
  // Without write permission on this folder its file could not be deleted, and the clean-up of the
  // temporary folder would fail for a user other than root.
  QFile::setPermissions(dir.filePath("read-only"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(MainWindowTest, ClosingKeepsThePlacementForTheNextWindow) {
  form->move(40, 30);
  form->resize(500, 300);
  QCoreApplication::processEvents();
  const QRect frame = form->frameGeometry();
  form->close();
  EXPECT_EQ(placement->Value("Visible"), "0");
  // The stored right and bottom edges lie one past the last pixel, so they are left plus width and
  // top plus height. A frame 500 wide at 40 stores 540, while QRect::right() would give 539.
  EXPECT_EQ(placement->Value("NormPos"), QStringLiteral("%1,%2,%3,%4")
                                             .arg(frame.left())
                                             .arg(frame.top())
                                             .arg(frame.left() + frame.width())
                                             .arg(frame.top() + frame.height())
                                             .toStdString());
  // The second window gets a new store over the same log. The log is held by a shared pointer, so
  // the values written when the first window closed are there for this one to read.
  TForm1 next(nullptr, nullptr, nullptr, std::make_unique<testing::MemoryStore>(placement));
  next.show();
  EXPECT_EQ(next.frameGeometry(), frame);
  EXPECT_EQ(frame.topLeft(), QPoint(40, 30));
}

TEST(ErrorDisplayTest, AppendsAFullStopOnlyAfterCharactersSortingAfterIt) {
  struct Case {
    QString text;
    QString shown;
  };
  // The last character decides by its code: the full stop is 0x2E, and anything above it gets one
  // added. The digit 2 (0x32) and the question mark (0x3F) lie above, so "Why?" becomes "Why?.";
  // the closing bracket (0x29) lies below and stays as it is. Empty text stays empty.
  const Case cases[] = {
      {QStringLiteral("Файл не найден"), QStringLiteral("Файл не найден.")},
      {"Ошибка ввода/вывода 32", "Ошибка ввода/вывода 32."},
      {"Done.", "Done."},
      {"(x)", "(x)"},
      {"Why?", "Why?."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorMessageText(c.text), c.shown) << c.text.toStdString();
}

TEST(ErrorDisplayTest, AGuardedHandlerReportsInsteadOfThrowing) {
  CapturedErrors errors;
  // An exception leaving RunGuarded would fail the test by itself. The text thrown has no full
  // stop and the one captured has, so the message also went through the full-stop rule.
  RunGuarded([] { throw std::runtime_error("Диск полон"); });
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], QStringLiteral("Диск полон."));
}

class EditCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The commands work only while the text area has the focus, and the clipboard is shared by all
    // tests in the process. Both are set here so that no result depends on which test ran before.
    memo->setFocus();
    QGuiApplication::clipboard()->clear();
  }
  // Emits the signal a menu sends just before it opens, so states refreshed at that point are
  // current, without a popup that would take the keyboard from the text area.
  bool Enabled(const char* name) {
    QMenu* edit = form->findChild<QMenu*>("EditMenu");
    emit edit->aboutToShow();
    return Command(name)->isEnabled();
  }
  // Takes character offsets, with the end not included, and turns them into document positions: 0
  // and 2 in "abc" select "ab", and two equal offsets only place the caret.
  void Select(int from, int to) {
    memo->Select(memo->Document().PositionOf(from), memo->Document().PositionOf(to));
  }
};

TEST_F(EditCommandsTest, FollowTheSelectionTextClipboardAndUndo) {
  EXPECT_FALSE(Enabled("EditSelectAll2"));
  EXPECT_FALSE(Enabled("EditPaste2"));
  QTest::keyClicks(memo, "abc");
  EXPECT_TRUE(Enabled("EditSelectAll2"));
  EXPECT_TRUE(Enabled("EditUndo2"));
  EXPECT_FALSE(Enabled("EditCopy2"));
  EXPECT_FALSE(Enabled("EditCut2"));
  EXPECT_FALSE(Enabled("EditDelete2"));
  Select(0, 2);
  EXPECT_TRUE(Enabled("EditCopy2"));
  EXPECT_TRUE(Enabled("EditCut2"));
  EXPECT_TRUE(Enabled("EditDelete2"));
  Command("EditCopy2")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab");
  EXPECT_TRUE(Enabled("EditPaste2"));
  Command("EditDelete2")->trigger();
  EXPECT_EQ(testing::PlainText(*memo), "c");
  Command("EditUndo2")->trigger();
  EXPECT_EQ(testing::PlainText(*memo), "abc");
}

// Del is also the shortcut of the Delete command. With no selection that command is disabled and
// the key goes on to the text area, which removes the character after the caret: "abc" becomes
// "bc". With "b" selected the same key removes the selection and leaves "c".
TEST_F(EditCommandsTest, DelWithoutASelectionReachesTheTextAreaAsAKey) {
  testing::SetText(*memo, "abc");
  Select(0, 0);
  QTest::keyClick(memo, Qt::Key_Delete);
  EXPECT_EQ(testing::PlainText(*memo), "bc");
  Select(0, 1);
  QTest::keyClick(memo, Qt::Key_Delete);
  EXPECT_EQ(testing::PlainText(*memo), "c");
}

TEST_F(EditCommandsTest, ShortcutsCopyCutAndSelectAll) {
  testing::SetText(*memo, "hello");
  // No menu is opened before this key, so it works only if Select All was enabled when the text
  // changed; a state refreshed only by the Edit menu would still be off.
  QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(memo->SelectedText(), "hello");
  QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(testing::PlainText(*memo), "");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(testing::PlainText(*memo), "hello");
}

TEST_F(EditCommandsTest, WithoutTheTextAreaFocusedTheyAreDisabledAndDoNothing) {
  testing::SetText(*memo, "abc");
  // The whole text stays selected, so the lost focus is the only thing left that can disable Copy
  // and keep Delete from acting.
  Select(0, 3);
  memo->clearFocus();
  form->setFocus();
  EXPECT_FALSE(Enabled("EditCopy2"));
  Command("EditDelete2")->trigger();
  EXPECT_EQ(testing::PlainText(*memo), "abc");
}

TEST_F(EditCommandsTest, TheEditMenuOpenedFromTheKeyboardActsOnTheTextArea) {
  testing::SetText(*memo, "hello");
  Select(0, 3);
  // Alt gives the menu bar the focus; Right goes to "Правка", Down opens it.
  QTest::keyClick(memo, Qt::Key_Alt, Qt::AltModifier);
  // Keys go to whichever widget has the focus now, since Alt has moved it from the text area to
  // the menu bar.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "EditMenu");
  for (const char* name : {"EditCut2", "EditCopy2", "EditSelectAll2", "EditUndo2", "EditDelete2"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Command(name)->isEnabled());
  }
  // SetUp cleared the clipboard, so there is nothing to paste although the menu is open and the
  // text area is the target.
  EXPECT_FALSE(Command("EditPaste2")->isEnabled());
  Command("EditCopy2")->trigger();
  menu->close();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "hel");
}

// Alt alone and F10 put the keyboard on the menu bar, Esc gives it back to the text; Alt
// highlights "Файл", F10 opens it, and Down then reaches its first command.
TEST_F(EditCommandsTest, AltAloneAndF10PutTheKeyboardOnTheMenuBar) {
  QMenuBar* bar = form->findChild<QMenuBar*>("MainMenuActionBar1");
  QAction* open_command = Command("FileOpen2");
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int escapes;  // Esc presses back to the text: F10's open menu closes first
  } keys[] = {{"alt", Qt::Key_Alt, Qt::AltModifier, 1}, {"f10", Qt::Key_F10, Qt::NoModifier, 2}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    memo->setFocus();
    QTest::keyClick(memo, k.key, k.modifiers);
    EXPECT_TRUE(QApplication::focusWidget() == bar || QApplication::activePopupWidget());
    for (int i = 0; i < k.escapes; ++i) {
      QWidget* popup = QApplication::activePopupWidget();
      // An open popup takes the keyboard while the focus widget may stay what it was, so Esc goes
      // to the popup when there is one.
      QTest::keyClick(popup ? popup : QApplication::focusWidget(), Qt::Key_Escape);
    }
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The key is pressed a second time after the round trip, which also shows that Esc left the
    // menu bar ready to be entered again.
    QTest::keyClick(memo, k.key, k.modifiers);
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup : QApplication::focusWidget(), Qt::Key_Down);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "FileMenu");
    EXPECT_EQ(menu->activeAction(), open_command);
    menu->close();
    QTest::keyClick(bar, Qt::Key_Escape);
  }
}

TEST_F(EditCommandsTest, TheRightButtonMenuHoldsTheEditCommands) {
  testing::SetText(*memo, "hello world");
  Select(6, 11);
  QGuiApplication::clipboard()->setText("there");
  const QPoint at(30, 10);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
  // The lines below run while the menu is open, so the handler has to show it and return. A menu
  // that ran its own event loop would keep sendEvent from returning until it was closed.
  QApplication::sendEvent(memo->viewport(), &click);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Captions(menu->actions()),
            (QStringList{"Вырезать", "Копировать", "Вставить", "Выделить все", "Назад", "Удалить",
                         "", "Найти…", "Перейти к строке…", "Фильтр…", "Сводка…", "", "Крупнее", "Мельче",
                         "Обычный размер"}));
  // The selection, the clipboard text and the focus set up above are what let all the commands be
  // enabled at once; leaving one out would disable Cut or Paste.
  for (QAction* action : menu->actions())
    EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  // Paste is third in the list. It replaces the selected "world", offsets 6 to 11, and keeps
  // "hello " before it.
  menu->actions()[2]->trigger();  // Вставить
  menu->close();
  EXPECT_EQ(testing::PlainText(*memo), "hello there");
}

TEST_F(EditCommandsTest, SaveAsWritesTheTextAsEditedFromTheKeyboard) {
  const std::string bytes = MakeRecords(2);
  Open(WriteFile(dir, "calls.buf", bytes));
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
  // The letters are Cyrillic, which keyClicks cannot send, so each goes as its own key event: the
  // upper-case letter gives the key and the string gives the text to insert.
  for (const QChar c : QStringLiteral("Привет"))
    QTest::sendKeyEvent(QTest::Click, memo, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                        Qt::NoModifier);
  // Shift+Enter has to give the same line break as Enter; the expected bytes hold an ordinary CR
  // LF after the word.
  QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(memo, Qt::Key_Tab);
  QTest::keyClicks(memo, "x");
  QTest::keyClick(memo, Qt::Key_Return);
  // The first line loses its first character and its line break.
  QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(memo, Qt::Key_Delete);
  QTest::keyClick(memo, Qt::Key_End);
  QTest::keyClick(memo, Qt::Key_Delete);
  const QString path = dir.filePath("edited.txt");
  SaveAs(path);
  QString lines = ExpectedText(bytes);
  lines.remove(0, 1);
  // Removing the first break joins the first two lines, as Del at the end of the first line did.
  lines.remove(lines.indexOf('\n'), 1);
  QByteArray expected = lines.replace("\n", "\r\n").toLatin1();
  // The typed part is added as CP1251 bytes because toLatin1 cannot express Cyrillic: П is 0xCF, р
  // is 0xF0, and so on.
  expected += QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n\tx\r\n");
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(MainWindowTest, SaveAfterALoadWritesWhatTirdumpWrites) {
  // The folder name is joined to the file name as adjacent string literals, so the build has to
  // define CLI_FIXTURE_DIR as a quoted string.
  Open(QStringLiteral(CLI_FIXTURE_DIR "/fixture.buf"));
  const QString path = dir.filePath("fixture.txt");
  SaveAs(path);
  EXPECT_EQ(ReadFile(path), ReadFile(QStringLiteral(CLI_FIXTURE_DIR "/fixture.expected.txt")));
}

}  // namespace
}  // namespace tirview::ui

namespace tirview::ui {
namespace {

class ErrorBoxTest : public testing::MainWindowTest {};

TEST_F(ErrorBoxTest, BelongsOverTheMainWindowAndShowsItsWholeCaption) {
  struct Case {
    const char* name;
    bool active;
  };
  // In the second case Qt has no active window to offer as a parent, so the box must find the main
  // window by other means.
  for (const Case c : {Case{"the window active", true}, Case{"no window active", false}}) {
    SCOPED_TRACE(c.name);
    QApplication::setActiveWindow(c.active ? form.get() : nullptr);
    const std::unique_ptr<QMessageBox> box = MakeErrorBox(QStringLiteral("Файл не найден."));
    EXPECT_EQ(box->parentWidget(), form.get());
    EXPECT_EQ(box->windowTitle(), ApplicationTitle());
    box->show();
    QApplication::processEvents();
    // Title bars use a bold font somewhat larger than the box's own.
    QFont title = box->font();
    title.setBold(true);
    EXPECT_GT(box->width(), QFontMetrics(title).horizontalAdvance(box->windowTitle()) + 60);
    // Centred over the window, as a box of its own.
    EXPECT_LE((box->geometry().center() - form->geometry().center()).manhattanLength(), 40);
    box->hide();
  }
}

}  // namespace
}  // namespace tirview::ui
