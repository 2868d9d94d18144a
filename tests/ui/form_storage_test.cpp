// FormStorage on real top-level windows (offscreen): restore on show, save at close and at
// destruction, round trips through an INI file, and stored placements that must not apply.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "placement/FormStorage.h"
#include "memory_placement_store.h"
#include "test_support.h"

namespace tirview::ui {
namespace {

using testing::CapturedErrors;
using testing::MemoryStore;
using testing::StoreLog;

// Where the tests put a window by hand: a frame of 400 x 300 at (100, 120).
const QRect kFrame(100, 120, 400, 300);
// The same frame as edges: 100 + 400 = 500 and 120 + 300 = 420. Right and bottom lie one past
// QRect's own right() and bottom(), so the two constants must be changed together.
const QString kFrameText = QStringLiteral("100,120,500,420");

// The full geometry, not the available area: its size is what the qualified names are built from.
QRect Primary() { return QGuiApplication::primaryScreen()->geometry(); }

// Rounded to a whole number, in the form that PixelsPerInch is stored in. It is asked from the
// running platform so that the tests do not depend on a fixed density.
QString Density() {
  return QString::number(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
}

// Builds the name for the screen the tests happen to run on, through the same QualifiedName that
// the code under test offers, so no screen size is written into the expectations.
QString Qualified(const char* name) {
  return QualifiedName(QString::fromUtf8(name), Primary().size());
}

// A window as a program would build it: its own size and place before the first show.
std::unique_ptr<QMainWindow> MakeWindow() {
  auto window = std::make_unique<QMainWindow>();
  window->resize(320, 200);
  window->move(30, 40);
  return window;
}

// Window changes may arrive as events, so pending ones are handled before a test looks at the
// frame or the state.
void Show(QWidget& window) {
  window.show();
  QApplication::processEvents();
}

// Puts a shown window's outer frame at `frame`.
void PlaceFrame(QWidget& window, const QRect& frame) {
  // setGeometry takes the area inside the frame, so the margins come off first: with margins of 2
  // on each side, a frame of 400 x 300 would need 396 x 296 inside. windowHandle() is null before
  // the native window exists, hence the need for a shown window.
  window.setGeometry(frame.marginsRemoved(window.windowHandle()->frameMargins()));
  QApplication::processEvents();
}

// Where the same window lands when nothing is restored.
QRect UnrestoredFrame() {
  // Measured on a window without a storage rather than written as numbers, because the result
  // depends on the platform's frame margins.
  const auto window = MakeWindow();
  Show(*window);
  return window->frameGeometry();
}

// The log is shared between the test and the store, so it can still be examined after the window
// and its storage are gone. Tests that loop over cases replace it before building the next window.
class FormStorageTest : public ::testing::Test {
 protected:
  // A window whose storage keeps its values in `log`.
  std::unique_ptr<QMainWindow> Watched(FormStorage** storage = nullptr) {
    auto window = MakeWindow();
    // The window becomes the storage's parent and deletes it, so the pointer handed out through
    // the parameter is good only while the window lives.
    auto* s = new FormStorage(window.get(), std::make_unique<MemoryStore>(log));
    if (storage) *storage = s;
    return window;
  }

  // Has to be called before the window is restored or shown, because the storage reads its values
  // only once.
  void Store(const char* name, const QString& value) {
    log->values[QString::fromUtf8(name)] = value;
  }

  std::shared_ptr<StoreLog> log = std::make_shared<StoreLog>();
};

TEST_F(FormStorageTest, IsTheWindowsChildNamedFormStorage) {
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  EXPECT_EQ(storage->parent(), window.get());
  EXPECT_EQ(window->findChild<FormStorage*>("FormStorage"), storage);
}

// With an empty store Restore answers false, and the show that follows must leave the window where
// a plain one would land. The writes are checked while the window is still alive, since its
// destruction saves.
TEST_F(FormStorageTest, FirstRunAppliesNothing) {
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  EXPECT_FALSE(storage->Restore());
  Show(*window);
  EXPECT_FALSE(storage->Applied());
  EXPECT_EQ(window->frameGeometry(), UnrestoredFrame());
  EXPECT_TRUE(log->writes.empty());
}

// Restore is called before the window has been shown, yet it is the outer frame, not the inner
// area, that must end up at kFrame.
TEST_F(FormStorageTest, RestoreBeforeShowPlacesTheFrame) {
  Store("NormPos", kFrameText);
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  EXPECT_TRUE(storage->Restore());
  Show(*window);
  EXPECT_EQ(window->frameGeometry(), kFrame);
  EXPECT_FALSE(window->isMaximized());
}

// ShowCmd 3 means maximised. The stored rectangle must not be lost on the way: it is the frame the
// window goes back to when it leaves the maximised state.
TEST_F(FormStorageTest, ShowingRestoresWithoutAnExplicitCall) {
  Store("ShowCmd", "3");
  Store("NormPos", kFrameText);
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  Show(*window);
  EXPECT_TRUE(storage->Applied());
  EXPECT_TRUE(window->isMaximized());
  window->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(window->frameGeometry(), kFrame);
}

// The window is moved by hand after the restore at show. The second call repeats the answer true
// but must not pull the window back to the stored 100,120.
TEST_F(FormStorageTest, RestoreOnAShownWindowAppliesAtOnce) {
  Store("NormPos", kFrameText);
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  window->show();  // the storage restores here already
  QApplication::processEvents();
  PlaceFrame(*window, QRect(10, 10, 200, 150));
  EXPECT_TRUE(storage->Restore()) << "the first answer stands";
  QApplication::processEvents();
  EXPECT_EQ(window->frameGeometry(), QRect(10, 10, 200, 150)) << "read and applied only once";
}

// With margins of zero the outer and inner rectangles would be equal and the test could not tell
// them apart, so it first insists on a real frame.
TEST_F(FormStorageTest, PlaceFrameSetsTheOuterRectangle) {
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  Show(*window);
  ASSERT_FALSE(window->windowHandle()->frameMargins().isNull()) << "the fixture needs a frame";
  storage->PlaceFrame(kFrame);
  QApplication::processEvents();
  EXPECT_EQ(window->frameGeometry(), kFrame);
  EXPECT_EQ(window->geometry(), kFrame.marginsRemoved(window->windowHandle()->frameMargins()));
}

// ShowCmd 2 is minimised and Flags 2 says that the window was maximised before. Both state bits
// must be set, so that bringing the window back leads to maximised and not to normal.
TEST_F(FormStorageTest, MinimisedFromMaximisedComesBackSo) {
  Store("Flags", "2");
  Store("ShowCmd", "2");
  Store("NormPos", kFrameText);
  const auto window = Watched();
  Show(*window);
  EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMinimized));
  EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
}

// Each case breaks one rule and must leave both position and state untouched. The distant
// rectangle is well formed, 400 x 300, and fails only because it starts 5000 pixels beyond the
// primary screen. The density is offset from the real one, so it differs on whatever screen the
// tests use.
TEST_F(FormStorageTest, PlacementsThatMustNotApplyLeaveTheWindowAlone) {
  const QString far = QStringLiteral("%1,%2,%3,%4")
                          .arg(Primary().right() + 5000)
                          .arg(Primary().bottom() + 5000)
                          .arg(Primary().right() + 5400)
                          .arg(Primary().bottom() + 5300);
  const struct {
    const char* what;
    std::vector<std::pair<const char*, QString>> values;
  } cases[] = {
      {"another density",
       {{"PixelsPerInch", QString::number(Density().toInt() + 24)}, {"NormPos", kFrameText}}},
      {"left not below right", {{"NormPos", "500,120,500,420"}}},
      {"negative version", {{"FormVersion", "-1"}, {"NormPos", kFrameText}}},
      {"outside every screen", {{"NormPos", far}}},
  };
  const QRect unrestored = UnrestoredFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new log for each case, set before Watched hands it to the store; otherwise values of the
    // previous case would still be there, as would what its window saved at destruction.
    log = std::make_shared<StoreLog>();
    for (const auto& [name, value] : c.values) Store(name, value);
    FormStorage* storage = nullptr;
    const auto window = Watched(&storage);
    EXPECT_FALSE(storage->Restore());
    Show(*window);
    EXPECT_EQ(window->frameGeometry(), unrestored);
    EXPECT_FALSE(window->isMaximized());
  }
}

// The value for 1x1 must be ignored in both halves. In the first there is no value for this
// screen, so the plain 0,0,640,480 is used.
TEST_F(FormStorageTest, QualifiedValueWinsAndPlainServesWhenItIsMissing) {
  Store("NormPos", "0,0,640,480");
  Store("NormPos(1x1)", "1,1,2,2");  // another screen's
  {
    const auto window = Watched();
    Show(*window);
    EXPECT_EQ(window->frameGeometry(), QRect(0, 0, 640, 480));
  }
  // Set after the first window is gone, because that window saves its own placement at destruction
  // and would write to the same name.
  log->values[Qualified("NormPos")] = kFrameText;
  const auto window = Watched();
  Show(*window);
  EXPECT_EQ(window->frameGeometry(), kFrame);
}

// The stored rectangle exceeds the screen in both directions: on a screen of 800 x 600 it would
// run from (-50,-40) to (1100,800), which is 1150 x 840. The window must then fill exactly the
// available area.
TEST_F(FormStorageTest, OversizedFrameIsReducedToTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  Store("NormPos",
        QStringLiteral("-50,-40,%1,%2").arg(Primary().width() + 300).arg(Primary().height() + 200));
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  EXPECT_TRUE(storage->Restore());
  Show(*window);
  EXPECT_EQ(window->frameGeometry(), area);
}

// NormPos must be kFrame in each state, since it describes the normal rectangle and not what is on
// the screen at the moment. Flags tells the two minimised cases apart, as ShowCmd is 2 in both.
TEST_F(FormStorageTest, WritesEveryValueInOrderForEachState) {
  const QString ppi = Density();
  const struct {
    const char* what;
    std::function<void(QWidget&)> act;
    const char* flags;
    const char* show_cmd;
    // True only where the window is maximised at the time of saving; otherwise the maximised
    // position is written as -1,-1.
    bool max_pos_known;
  } cases[] = {
      {"normal", [](QWidget&) {}, "0", "1", false},
      {"maximised", [](QWidget& w) { w.showMaximized(); }, "0", "3", true},
      {"minimised", [](QWidget& w) { w.showMinimized(); }, "0", "2", false},
      {"minimised from maximised",
       [](QWidget& w) {
         w.showMaximized();
         w.showMinimized();
       },
       "2", "2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log = std::make_shared<StoreLog>();
    FormStorage* storage = nullptr;
    const auto window = Watched(&storage);
    Show(*window);
    // The normal frame is set before the state changes, so there is a known rectangle to be
    // remembered while the window is maximised or minimised.
    PlaceFrame(*window, kFrame);
    c.act(*window);
    QApplication::processEvents();
    // Read after the state change has been processed: for the maximised case this corner is the
    // position expected in MinMaxPos.
    const QPoint max = window->frameGeometry().topLeft();
    const QString min_max =
        c.max_pos_known ? QStringLiteral("-1,-1,%1,%2").arg(max.x()).arg(max.y()) : "-1,-1,-1,-1";
    storage->CloseGranted();
    const std::string mm = min_max.toStdString();
    const std::string normal = kFrameText.toStdString();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"FormVersion", "0"},
        {"Flags", c.flags},
        {"ShowCmd", c.show_cmd},
        {"PixelsPerInch", ppi.toStdString()},
        {Qualified("MinMaxPos").toStdString(), mm},
        {"MinMaxPos", mm},
        {Qualified("NormPos").toStdString(), normal},
        {"NormPos", normal},
        {"Visible", "0"}};
    EXPECT_EQ(log->Writes(), expected);
    EXPECT_EQ(log->commits, 1);
  }
}

// A window that was neither restored nor shown has no placement worth keeping. Neither
// CloseGranted nor destruction may write, and the store must not even be read.
TEST_F(FormStorageTest, NoSaveWhenNothingWasRestored) {
  FormStorage* storage = nullptr;
  auto window = Watched(&storage);
  storage->CloseGranted();
  window.reset();
  EXPECT_TRUE(log->writes.empty());
  EXPECT_EQ(log->commits, 0);
  EXPECT_EQ(log->reads, 0);
}

// Without CloseGranted the save happens while the window is being destroyed. It must still find
// the correct frame at that point, and Visible is 1 because the window was not closed before.
TEST_F(FormStorageTest, DestructionWithoutCloseSavesVisibleOne) {
  auto window = Watched();
  Show(*window);
  PlaceFrame(*window, kFrame);
  window.reset();
  EXPECT_EQ(log->commits, 1);
  EXPECT_EQ(log->Value("NormPos"), kFrameText.toStdString());
  ASSERT_FALSE(log->writes.empty());
  EXPECT_EQ(log->Writes().back(), std::make_pair(std::string("Visible"), std::string("1")));
}

// The save at CloseGranted settles the matter: hiding the window and destroying it must not commit
// again, or Visible would turn from 0 to 1.
TEST_F(FormStorageTest, CloseSavesZeroOnceAndDestructionAddsNothing) {
  FormStorage* storage = nullptr;
  auto window = Watched(&storage);
  Show(*window);
  storage->CloseGranted();
  window->close();
  window.reset();
  EXPECT_EQ(log->commits, 1);
  EXPECT_EQ(log->Value("Visible"), "0");
}

// Showing the window again makes a new save due, so there is one commit for the close and one for
// the destruction, and the later one leaves Visible at 1.
TEST_F(FormStorageTest, ShownAgainAfterACloseSavesAgainAtDestruction) {
  FormStorage* storage = nullptr;
  auto window = Watched(&storage);
  Show(*window);
  storage->CloseGranted();
  window->close();
  Show(*window);
  window.reset();
  EXPECT_EQ(log->commits, 2);
  EXPECT_EQ(log->Value("Visible"), "1");
}

// At close the caller can handle an exception, but at destruction there is nobody to catch it, so
// the error goes to the error display instead. The log counts a failing commit as well, which is
// how the single attempt can be checked.
TEST_F(FormStorageTest, SaveErrorsThrowAtCloseAndReachTheErrorDisplayAtDestruction) {
  log->fail_commit = true;
  {
    FormStorage* storage = nullptr;
    const auto window = Watched(&storage);
    Show(*window);
    EXPECT_THROW(storage->CloseGranted(), std::runtime_error);
  }
  EXPECT_EQ(log->commits, 1) << "a failed close save is not tried again";
  // Created after the first window is gone, so the one text expected below can come only from the
  // second.
  CapturedErrors errors;
  {
    const auto window = Watched();
    Show(*window);
  }
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_TRUE(errors.texts[0].startsWith("Не могу сохранить положение окна"))
      << errors.texts[0].toStdString();
}

// --- Through a real INI file ------------------------------------------------------------------

class IniFormStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // The same as in the fixture above, but each window gets its own store on the file, so values
  // pass from one window to the next through the file's contents.
  std::unique_ptr<QMainWindow> Watched(FormStorage** storage = nullptr) {
    auto window = MakeWindow();
    auto* s = new FormStorage(window.get(), MakeIniPlacementStore(path, "TForm1"));
    if (storage) *storage = s;
    return window;
  }

  // Reads the value through a separate QSettings. An unquoted list with commas would come back as
  // a string list, and toString() of several strings is empty, so a match also shows that the
  // value was written as one quoted text.
  std::string Stored(const QString& name) {
    QSettings settings(path, QSettings::IniFormat);
    return settings.value("TForm1/" + name).toString().toStdString();
  }

  // Opening with WriteOnly empties an existing file first. The file is closed when the function
  // returns, so the bytes are in place before a storage opens the path.
  void WriteIni(const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Must stay declared before path, whose initialiser uses it; members are initialised in the
  // order of their declaration.
  QTemporaryDir dir;
  QString path = dir.filePath("tirview.ini");
};

// The first window lives in its own block, so it is saved and destroyed before the second one
// reads the file. Its Restore answers false because there is no file yet.
TEST_F(IniFormStorageTest, NormalWindowComesBackWhereItWasLeft) {
  {
    FormStorage* storage = nullptr;
    const auto window = Watched(&storage);
    EXPECT_FALSE(storage->Restore());
    Show(*window);
    PlaceFrame(*window, kFrame);
    storage->CloseGranted();
    window->close();
  }
  EXPECT_EQ(Stored("NormPos"), kFrameText.toStdString());
  EXPECT_EQ(Stored(Qualified("NormPos")), kFrameText.toStdString());
  EXPECT_EQ(Stored("ShowCmd"), "1");
  EXPECT_EQ(Stored("Visible"), "0");

  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  EXPECT_TRUE(storage->Restore());
  Show(*window);
  EXPECT_EQ(window->frameGeometry(), kFrame);
  // Whether the new window is active depends on the focus and not on the stored state, so that bit
  // is masked out.
  EXPECT_EQ(window->windowState() & ~Qt::WindowActive, Qt::WindowNoState);
}

// Two things have to survive the file: the maximised state, and the normal frame set before it,
// which shows only once the second window leaves that state.
TEST_F(IniFormStorageTest, MaximisedWindowComesBackMaximisedWithItsNormalFrame) {
  {
    FormStorage* storage = nullptr;
    const auto window = Watched(&storage);
    Show(*window);
    PlaceFrame(*window, kFrame);
    window->showMaximized();
    QApplication::processEvents();
    storage->CloseGranted();
  }
  EXPECT_EQ(Stored("ShowCmd"), "3");
  EXPECT_EQ(Stored("NormPos"), kFrameText.toStdString());

  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  EXPECT_TRUE(storage->Restore());
  Show(*window);
  EXPECT_TRUE(window->isMaximized());
  window->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(window->frameGeometry(), kFrame);
}

// QSettings splits an unquoted 100,120,500,420 at the commas into a list of four strings. The
// store has to accept that form as well as the quoted text it writes itself.
TEST_F(IniFormStorageTest, HandEditedUnquotedListIsRead) {
  WriteIni("[TForm1]\nNormPos=100,120,500,420\n");
  const auto window = Watched();
  Show(*window);
  EXPECT_EQ(window->frameGeometry(), kFrame);
}

TEST_F(IniFormStorageTest, DamagedFilesNeverStopTheStartAndAreWrittenAnew) {
  // The first entry gives its length explicitly because it contains a zero byte, at which a plain
  // C string would end.
  const QByteArray damaged[] = {
      QByteArray("\x00\xff\xfe[[[=\n\x01garbage", 16),
      "[TForm1\nNormPos=1,2\n",
      "[TForm1]\nNormPos=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x18Q)\nShowCmd=@ByteArray(\n",
      "[TForm1]\nNormPos=\"unterminated\nFlags=99999999999999999999\n",
  };
  for (const QByteArray& bytes : damaged) {
    SCOPED_TRACE(bytes.toStdString());
    WriteIni(bytes);
    {
      FormStorage* storage = nullptr;
      const auto window = Watched(&storage);
      // The answer is not checked, since what can be read from a damaged file differs from case to
      // case. What counts is that nothing is thrown and that the save below replaces the damage
      // with values the next window can restore.
      storage->Restore();
      Show(*window);
      PlaceFrame(*window, kFrame);
      EXPECT_NO_THROW(storage->CloseGranted());
    }
    FormStorage* storage = nullptr;
    const auto window = Watched(&storage);
    EXPECT_TRUE(storage->Restore());
    Show(*window);
    EXPECT_EQ(window->frameGeometry(), kFrame);
  }
}

// A plain file stands where the folder should be, so the save must fail whatever rights the user
// has. The exception is caught by hand because its text is examined: it must begin with the usual
// message and name the file.
TEST_F(IniFormStorageTest, UnwritableFileIsAnErrorNamingIt) {
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  path = dir.filePath("blocker/tirview.ini");  // a folder that is a file cannot be created
  FormStorage* storage = nullptr;
  const auto window = Watched(&storage);
  Show(*window);
  try {
    storage->CloseGranted();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const QString text = QString::fromUtf8(e.what());
    EXPECT_TRUE(text.startsWith("Не могу сохранить положение окна")) << e.what();
    EXPECT_TRUE(text.contains("tirview.ini")) << e.what();
  }
}

#ifndef Q_OS_WIN
// The variable is changed before the storage is built, so the default store of the one-argument
// constructor ends up in the temporary folder and not in the real settings of whoever runs the
// tests.
TEST(UserPlacementStoreTest, LivesInTheUsersConfigFolderNamedAfterTheProgram) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  // qgetenv gives an empty result both for an unset variable and for one set to nothing, so this
  // is asked separately to put the right one back.
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  const QString expected = dir.filePath("ui_tests.ini");
  EXPECT_EQ(UserPlacementLocation(), expected);
  {
    // The block ends the window's life while the variable still points to the temporary folder, so
    // nothing it does at destruction can reach another place.
    const auto window = MakeWindow();
    auto* storage = new FormStorage(window.get());
    Show(*window);
    PlaceFrame(*window, kFrame);
    storage->CloseGranted();
  }
  QSettings settings(expected, QSettings::IniFormat);
  EXPECT_EQ(settings.value("TForm1/NormPos").toString().toStdString(), kFrameText.toStdString());
  // The environment belongs to the whole process, so the old state is put back for the tests that
  // run after this one.
  if (had)
    qputenv("XDG_CONFIG_HOME", saved);
  else
    qunsetenv("XDG_CONFIG_HOME");
}
#endif

}  // namespace
}  // namespace tirview::ui
