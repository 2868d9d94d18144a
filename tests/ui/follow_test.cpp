// Following a buffer file that grows while it is shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "main_window_fixture.h"
#include "text/TextArea.h"
#include "window/SearchBar.h"
#include "window/FilterPane.h"
#include "window/FileFollow.h"
#include "window/UnMain.h"
#include "tirview/platform/file_path.h"

namespace tirview::ui::testing {
namespace {

// Well past the half second a record may take to show, for a loaded test machine.
constexpr int kPatienceMs = 5000;

// The file is opened and closed on every call. Closing it at the end of the function flushes the
// buffer, so the bytes are in the file before the caller starts to wait for them.
void Append(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

class FollowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Prepare();
  }

  // The window of the next run of the program.
  void Remake() {
    Make();
    Prepare();
  }

  // The window in a size of its own; edits are let go without a question.
  void Prepare() {
    form->SetSaveQuestion([](QWidget*) { return SaveChoice::kDiscard; });
    form->resize(600, 300);
    follow = Command("FileFollow1");
    ASSERT_NE(follow, nullptr);
  }

  QString Text() const { return PlainText(*memo); }

  // Waits until the text area holds `text`.
  bool ShowsWithin(const QString& text, int ms = kPatienceMs) {
    // The wait keeps the event loop running, without which the window could not notice the change.
    // It ends as soon as the text fits, so the long limit costs time only in a failing test.
    return QTest::qWaitFor([&] { return Text() == text; }, ms);
  }

  QAction* follow = nullptr;
};

TEST_F(FollowTest, TheCommandSitsInTheFileMenuAfterStop) {
  QMenu* file = form->findChild<QMenu*>("FileMenu");
  ASSERT_NE(file, nullptr);
  QStringList names;
  for (QAction* a : file->actions()) names << a->objectName();
  // The list would show a separator as an empty name, so this also checks that there is none
  // between the commands.
  EXPECT_EQ(names, (QStringList{"FileOpen2", "FileSaveAs2", "Action1", "FileFollow1", "FileExit2"}));
  EXPECT_EQ(follow->text(), QStringLiteral("Следить за файлом"));
  EXPECT_EQ(follow->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_TRUE(follow->isCheckable());
  EXPECT_FALSE(follow->isChecked());
}

// All three rows end with the same eight records, whatever the pieces. In the second, the first
// write ends 30 bytes into record 5, so records 0 to 4 are shown; the second write brings the rest
// of it and records 6 and 7.
TEST_F(FollowTest, AppendedRecordsShowInOrderAndWholeOnly) {
  const std::string records = MakeRecords(8);
  // Cuts whole records out of the bytes; a further substr on the result makes the incomplete ones.
  const auto part = [&](int first, int count) {
    return records.substr(static_cast<std::size_t>(first) * kRecordSize,
                          static_cast<std::size_t>(count) * kRecordSize);
  };
  struct Case {
    const char* name;
    std::string first_write;   // appended after the load of 3 records
    int shown_after_first;     // records shown then
    std::string second_write;  // appended next
  };
  const Case cases[] = {
      {"one write", part(3, 5), 8, ""},
      {"pieces across a record boundary", part(3, 2) + part(5, 1).substr(0, 30), 5,
       part(5, 1).substr(30) + part(6, 2)},
      {"a partial record alone", part(3, 1).substr(0, 43), 3, part(3, 1).substr(43) + part(4, 4)},
  };
  for (const Case& c : cases) {
    const QString path = WriteFile(dir, QStringLiteral("grow.buf"), part(0, 3));
    follow->setChecked(true);
    Open(path);
    ASSERT_EQ(Text(), ExpectedText(part(0, 3))) << c.name;
    EXPECT_TRUE(form->IsFollowing()) << c.name;
    Append(path, c.first_write);
    // In the row with only a partial record this is true at once, as nothing new may show. The
    // short wait below gives the window time to get it wrong.
    EXPECT_TRUE(ShowsWithin(ExpectedText(part(0, c.shown_after_first)))) << c.name;
    if (!c.second_write.empty()) {
      // The incomplete record never shows before it is whole.
      QTest::qWait(100);
      EXPECT_EQ(Text(), ExpectedText(part(0, c.shown_after_first))) << c.name;
      Append(path, c.second_write);
    }
    EXPECT_TRUE(ShowsWithin(ExpectedText(records))) << c.name;
    // Records taken from the file are not edits, so they must not lead to a question about saving.
    EXPECT_FALSE(form->IsModified()) << c.name;
    // Following is turned off before the next row writes the same path again, so that the
    // rewriting is not taken for a change of the followed file.
    follow->setChecked(false);
  }
}

TEST_F(FollowTest, TypedTextStaysWhereItIsAndSaveAsWritesWhatIsShown) {
  const std::string records = MakeRecords(4);
  const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records.substr(0, 2 * kRecordSize));
  follow->setChecked(true);
  Open(path);
  memo->Select(memo->Document().End(), memo->Document().End());
  QTest::keyClicks(memo, "typed");
  Append(path, records.substr(2 * kRecordSize));
  const QString lines = ExpectedText(records);
  // The mid() call skips the text of the two loaded records and leaves that of the two appended
  // ones.
  EXPECT_TRUE(ShowsWithin(ExpectedText(records.substr(0, 2 * kRecordSize)) +
                          QStringLiteral("typed\n") + lines.mid(ExpectedText(records.substr(0, 2 * kRecordSize)).size())));
  EXPECT_TRUE(form->IsModified());
  const QString saved = dir.filePath("saved.txt");
  save->Answer(saved);
  form->findChild<QAction*>("FileSaveAs2")->trigger();
  QByteArray expected = Text().toUtf8();
  // The text area holds plain line feeds, while the saved file has a carriage return before each.
  expected.replace("\n", "\r\n");
  EXPECT_EQ(ReadFile(saved), expected);
}

// A view at the end moves along with the new lines; a view anywhere else stays at its position,
// although the range of the scroll bar has doubled.
TEST_F(FollowTest, TheViewStaysAtTheEndOrWhereItWas) {
  const std::string records = MakeRecords(200);
  for (const bool at_end : {true, false}) {
    const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records.substr(0, 100 * kRecordSize));
    follow->setChecked(true);
    Open(path);
    QScrollBar* bar = memo->verticalScrollBar();
    bar->setValue(at_end ? bar->maximum() : 10);
    Append(path, records.substr(100 * kRecordSize));
    ASSERT_TRUE(ShowsWithin(ExpectedText(records))) << at_end;
    if (at_end) {
      EXPECT_TRUE(memo->IsViewAtEnd());
      EXPECT_GT(bar->value(), 150);
    } else {
      EXPECT_EQ(bar->value(), 10);
    }
    follow->setChecked(false);
  }
}

// Keys go where the window's focus is, as a person's do.
void PressInWindow(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  // Sending the key straight to the text area would reach it even while it is hidden. Asking the
  // window for its focus widget keeps the test true to what a key press does; with no such widget
  // the window itself gets the key.
  QWidget* focus = window->focusWidget();
  QTest::keyClick(focus ? focus : window, key, modifiers);
}

// Ctrl+End and a letter pressed while a load runs reach no hidden text; Ctrl+End once it has
// ended, then following turned on, keeps the appended lines in sight.
TEST_F(FollowTest, KeysDuringALoadMoveNothingAndCtrlEndAfterItFollowsTheEnd) {
  const std::string records = MakeRecords(400);
  const std::size_t loaded = 300 * std::size_t{kRecordSize};
  const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records.substr(0, loaded));
  open->Answer(path, [] {});
  bool pressed = false;
  // At the load's first hand-over, with one record read.
  QTimer::singleShot(0, form.get(), [&] {
    // Records whether the load was still running. If it had already ended, the keys would act
    // normally and the checks after it would mean nothing.
    pressed = form->IsLoading();
    PressInWindow(form.get(), Qt::Key_End, Qt::ControlModifier);
    PressInWindow(form.get(), Qt::Key_X);
  });
  form->findChild<QAction*>("FileOpen2")->trigger();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(Text(), ExpectedText(records.substr(0, loaded)));
  EXPECT_EQ(memo->CaretState().position, (TextPosition{0, 0}));
  EXPECT_EQ(memo->FirstVisibleLine(), 0);
  EXPECT_FALSE(form->IsModified());

  PressInWindow(form.get(), Qt::Key_End, Qt::ControlModifier);
  // Following is turned on by its shortcut with the view already at the end, so the appended lines
  // are the first thing to move it.
  PressInWindow(form.get(), Qt::Key_L, Qt::ControlModifier);
  ASSERT_TRUE(form->IsFollowing());
  EXPECT_TRUE(memo->IsViewAtEnd());
  Append(path, records.substr(loaded));
  ASSERT_TRUE(ShowsWithin(ExpectedText(records)));
  EXPECT_TRUE(memo->IsViewAtEnd());
  // The loaded text ended at line index 300, so a first visible line beyond that can only come
  // from the view moving with the new records.
  EXPECT_GT(memo->FirstVisibleLine(), 300);
  // Ctrl+End left the caret on the empty last line, index 300. The hundred records put in take it
  // along to index 400, still the last line.
  EXPECT_EQ(memo->CaretState().position, (TextPosition{400, 0}));
}

// The opening filter takes height from the text area, which alone would leave the last lines below
// its edge. The view must be moved to the end again, or following would treat it as one that had
// been scrolled away.
TEST_F(FollowTest, AViewAtTheEndStaysThereWhenTheFilterOpensUnderIt) {
  const std::string records = MakeRecords(300);
  const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records.substr(0, 200 * kRecordSize));
  follow->setChecked(true);
  Open(path);
  QScrollBar* bar = memo->verticalScrollBar();
  bar->setValue(bar->maximum());
  form->findChild<QAction*>("EditFilter1")->trigger();
  auto* field = form->findChild<QLineEdit*>("FilterText");
  field->setText(QStringLiteral("8123456"));
  QTest::keyClick(field, Qt::Key_Return);
  // Lets the new layout take effect before the view is measured.
  QApplication::processEvents();
  EXPECT_TRUE(memo->IsViewAtEnd());
  Append(path, records.substr(200 * kRecordSize));
  ASSERT_TRUE(ShowsWithin(ExpectedText(records)));
  EXPECT_TRUE(memo->IsViewAtEnd());
  EXPECT_GT(bar->value(), 200);
}

TEST_F(FollowTest, AShrunkReplacedOrDeletedFileEndsFollowingWithANote) {
  struct Case {
    const char* name;
    // A plain function pointer, so the changes cannot capture anything; the path and the directory
    // are passed in.
    void (*change)(const QString& path, const QTemporaryDir& dir);
  };
  const Case cases[] = {
      {"truncated", [](const QString& p, const QTemporaryDir&) { QFile::resize(p, kRecordSize); }},
      {"replaced",
       [](const QString& p, const QTemporaryDir& d) {
         const QString other = WriteFile(d, QStringLiteral("other.buf"), MakeRecords(9));
         // The rename puts another file in place of the followed one in a single step. It has nine
         // records against three, so its size alone would look like ordinary growth; the window
         // has to see that it is a different file.
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(p).constData()), 0);
       }},
      {"deleted", [](const QString& p, const QTemporaryDir&) { QFile::remove(p); }},
  };
  const std::string records = MakeRecords(3);
  for (const Case& c : cases) {
    const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records);
    follow->setChecked(true);
    Open(path);
    ASSERT_TRUE(form->IsFollowing()) << c.name;
    c.change(path, dir);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->IsFollowing(); }, kPatienceMs)) << c.name;
    EXPECT_EQ(form->StripNote(), QStringLiteral("Файл изменён: слежение остановлено")) << c.name;
    EXPECT_TRUE(form->findChild<QLabel*>("StripNote")->isVisible()) << c.name;
    EXPECT_EQ(Text(), ExpectedText(records)) << c.name;
    // Records appended afterwards are not shown.
    if (QFile::exists(path)) {
      Append(path, MakeRecords(2));
      QTest::qWait(200);
      EXPECT_EQ(Text(), ExpectedText(records)) << c.name;
    }
    // Setting an action that is already checked does nothing, so it must be cleared for the next
    // row to turn following on anew.
    follow->setChecked(false);
    QFile::remove(path);
  }
}

TEST_F(FollowTest, AnOpenFilterKeepsUpWithAppendedRecords) {
  const std::string records = MakeRecords(12);
  const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records.substr(0, 6 * kRecordSize));
  follow->setChecked(true);
  Open(path);
  // Typed after the records: the new records go before it, and so do their rows.
  memo->Select(memo->Document().End(), memo->Document().End());
  QTest::keyClicks(memo, "8123456 typed");
  QTest::keyClick(memo, Qt::Key_Return);
  form->findChild<QAction*>("EditFilter1")->trigger();
  auto* field = form->findChild<QLineEdit*>("FilterText");
  field->setText(QStringLiteral("8123456"));
  QTest::keyClick(field, Qt::Key_Return);
  auto* pane = form->findChild<FilterPane*>("FilterPane");
  auto* bar = form->findChild<SearchBar*>("FilterBar");
  // Records 0 and 3 have that code, then the typed line.
  ASSERT_EQ(pane->Lines(), (std::vector<std::int64_t>{0, 3, 6}));
  Append(path, records.substr(6 * kRecordSize));
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->Lines().size() == 5u; }, kPatienceMs));
  EXPECT_EQ(pane->Lines(), (std::vector<std::int64_t>{0, 3, 6, 9, 12}));
  EXPECT_EQ(bar->Note(), QStringLiteral("Строк: 5, длительность: 0 d 00:00:18"));
}

// Records written while a long filter runs wait for it to end, so it is not overtaken by the
// file it reads; then they join the pane.
TEST_F(FollowTest, AFilterRunningWhileTheFileGrowsEndsAndThenTakesTheNewLines) {
  const std::string records = MakeRecords(600'003);
  const std::size_t loaded = 600'000 * std::size_t{kRecordSize};
  const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records.substr(0, loaded));
  follow->setChecked(true);
  Open(path);
  auto* bar = form->findChild<SearchBar*>("FilterBar");
  auto* pane = form->findChild<FilterPane*>("FilterPane");
  bool appended = false;
  auto* timer = new QTimer(form.get());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, form.get(), [&] {
    if (!bar->IsRunning() || appended) return;
    appended = true;
    Append(path, records.substr(loaded));
    QTest::qWait(100);  // the system says the file changed; the look must wait
  });
  timer->start();
  form->findChild<QAction*>("EditFilter1")->trigger();
  auto* field = form->findChild<QLineEdit*>("FilterText");
  field->setText(QStringLiteral("8123456"));
  QTest::keyClick(field, Qt::Key_Return);
  timer->stop();
  ASSERT_TRUE(appended);
  // Records 0, 3, ... 599,997 before, then 600,000 among the three new ones.
  EXPECT_EQ(pane->Lines().size(), 200'000u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->Lines().size() == 200'001u; }, kPatienceMs));
  EXPECT_EQ(pane->Lines().back(), 600'000);
  EXPECT_EQ(memo->Document().LineCount(), 600'004);
}

TEST_F(FollowTest, TheChoiceIsKeptBetweenRunsInAGroupOfItsOwn) {
  follow->setChecked(true);
  EXPECT_EQ(follow_log->Value("Enabled"), "1");
  EXPECT_TRUE(placement->values.empty());
  EXPECT_TRUE(zoom->values.empty());
  Remake();
  EXPECT_TRUE(follow->isChecked());
  follow->setChecked(false);
  EXPECT_EQ(follow_log->Value("Enabled"), "0");
  Remake();
  EXPECT_FALSE(follow->isChecked());
}

TEST_F(FollowTest, AStoppedLoadIsFollowedOnlyWhenAskedAgain) {
  const std::string records = MakeRecords(3);
  const QString path = WriteFile(dir, QStringLiteral("grow.buf"), records);
  follow->setChecked(true);
  open->Answer(path, [] {});
  // Stop at the first hand-over: the load ends after its first record.
  QTimer::singleShot(0, form.get(), [this] { form->findChild<QAction*>("Action1")->trigger(); });
  form->findChild<QAction*>("FileOpen2")->trigger();
  EXPECT_FALSE(form->IsFollowing());
  const QString shown = Text();
  follow->setChecked(false);
  follow->setChecked(true);
  EXPECT_TRUE(form->IsFollowing());
  EXPECT_TRUE(ShowsWithin(ExpectedText(records)));
  EXPECT_FALSE(shown == Text());
}

#ifndef _WIN32
// A name in code page 1251 is no UTF-8, which Qt's watcher would spell as another name: the
// system's notifications reach the file all the same, with no poll.
TEST_F(FollowTest, AFileNamedInCodePage1251IsWatchedByTheSystem) {
  const std::string records = MakeRecords(5);
  const std::filesystem::path path =
      std::filesystem::path(dir.path().toStdString()) / "\xcf\xf0\xe8\xec\xe5\xf0.buf";
  std::ofstream(path, std::ios::binary) << records.substr(0, 2 * kRecordSize);
  follow->setChecked(true);
  Open(platform::FileNameOf(path));
  ASSERT_TRUE(form->IsFollowing());
  const auto* file_follow = form->findChild<FileFollow*>();
  ASSERT_NE(file_follow, nullptr);
  EXPECT_FALSE(file_follow->IsPolling());
  std::ofstream(path, std::ios::binary | std::ios::app) << records.substr(2 * kRecordSize);
  EXPECT_TRUE(ShowsWithin(ExpectedText(records)));
  // Qt's own removal of the folder skips names it cannot decode.
  std::filesystem::remove(path);
}
#endif

}  // namespace
}  // namespace tirview::ui::testing
