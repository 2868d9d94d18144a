// Opening from the command line and by drag and drop, the question before edits are lost, and
// the keys of Stop and Save As.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <optional>

#include "window/SaveQuestion.h"
#include "main_window_fixture.h"

namespace tirview::ui {
namespace {

using testing::ExpectedText;
using testing::MakeRecords;
using testing::MarkedText;
using testing::ReadFile;
using testing::SetMarked;
using testing::WriteFile;

// Drags `data` over `target` and drops it at `at`, as the window system delivers a drop; the
// action the target chose, or IgnoreAction when it refused. Shift is held, which proposes a
// move: the source would then delete what it gave.
Qt::DropAction DragAndDrop(QWidget* target, QPoint at, const QMimeData& data) {
  // Both actions are offered so that a copy is the target's own choice and not the only one open
  // to it.
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(target, &enter);
  // A refused enter ends the drag here, so a target that ignores it never gets the drop.
  if (!enter.isAccepted()) return Qt::IgnoreAction;
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  // Guards the helper itself: if Shift did not propose a move, a CopyAction result would not show
  // that the target had overruled the proposal.
  EXPECT_EQ(drop.proposedAction(), Qt::MoveAction);
  QApplication::sendEvent(target, &drop);
  // A target that merely accepts the proposed action yields MoveAction here, which the callers
  // expecting CopyAction catch.
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// The caller owns the data and must keep it until DragAndDrop returns, since the drag events hold
// only a pointer to it.
std::unique_ptr<QMimeData> FileData(const QString& path) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl::fromLocalFile(path)});
  data->setText(path);  // as file managers offer it too
  return data;
}

// With `urls` empty the data carries text alone; otherwise it offers both forms, as a dragged link
// does.
std::unique_ptr<QMimeData> TextData(const QString& text, const QList<QUrl>& urls = {}) {
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

class OpenTest : public testing::MainWindowTest {
 protected:
  // Lets the window carry out what a drop queued.
  void Settle() {
    // Several passes, because an event handled in one may queue more work for the next. It does
    // not wait for time to pass: with nothing pending it returns at once.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(OpenTest, AFileDroppedOnTheWindowOrTheTextAreaLoads) {
  const std::string bytes = MakeRecords(30);
  const QString path = WriteFile(dir, "calls.buf", bytes);
  // The window itself, the text area and another child of the window. Qt offers a drag that a
  // child does not accept to its parents in turn, so a drop over a child may be taken further up.
  // The cast gives the list a single element type.
  for (QWidget* target : {static_cast<QWidget*>(form.get()), memo->viewport(),
                          form->findChild<QWidget*>("ActionToolBar1")}) {
    SCOPED_TRACE(target->objectName().toStdString());
    // Emptied each round, so that text left by the round before cannot pass for this round's load.
    testing::SetText(*memo, QString());
    answers = {SaveChoice::kDiscard};  // the text emptied before is an edit
    const auto data = FileData(path);
    // Copied, never moved: the file stays where it is.
    EXPECT_EQ(DragAndDrop(target, QPoint(30, 30), *data), Qt::CopyAction);
    Settle();
    EXPECT_EQ(testing::PlainText(*memo), ExpectedText(bytes));
    EXPECT_EQ(open->FileName(), path);  // the Open dialog starts with it next time
    EXPECT_EQ(open->executed, 0);
    ExpectIdle();
  }
}

TEST_F(OpenTest, AFileDroppedDuringALoadStopsItAndLoadsInstead) {
  const QString first = WriteFile(dir, "first.buf", MakeRecords(200000));
  const std::string second_bytes = MakeRecords(7);
  const QString second = WriteFile(dir, "second.buf", second_bytes);
  const auto data = FileData(second);
  bool dropped = false;
  // The zero timer fires only once events are processed, which happens inside Open below; the drop
  // thus arrives while the first file is loading. The lambda refers to locals, so they must
  // outlive Open and Settle.
  QTimer::singleShot(0, form.get(), [&] {
    dropped = DragAndDrop(form.get(), QPoint(30, 30), *data) == Qt::CopyAction;
  });
  Open(first);
  Settle();
  EXPECT_TRUE(dropped);
  // The whole text is compared, so any line left over from the stopped load would fail the test.
  EXPECT_EQ(testing::PlainText(*memo), ExpectedText(second_bytes));
  ExpectIdle();
}

// Three files: a short tail on one, distinct records in each, so the order shows.
struct ThreeFiles {
  // The first records of the three files start one day apart: 1700000000, then 86400 and 172800
  // seconds later. The four bytes of "tail" are too few for a record.
  std::string a = testing::MakeRecord("12345", "111", 1700000000, 1700000060) +
                  testing::MakeRecord("12345", "112", 1700000100, 1700000190) + "tail";
  std::string b = testing::MakeRecord("8123456", "221", 1700086400, 1700086401);
  // The end lies before the start: 1700172700 - 1700172800 gives a duration of -100 seconds.
  std::string c = testing::MakeRecord("54321", "331", 1700172800, 1700172700) +
                  testing::MakeRecord("54321", "332", 1700172900, 1700173000);
};

TEST_F(OpenTest, SeveralFilesDroppedLoadInTheOrderOfTheirNamesAndSaveAsTheirTextsInTurn) {
  const ThreeFiles files;
  const QString a = WriteFile(dir, "calls-a.buf", files.a);
  const QString b = WriteFile(dir, "calls-b.buf", files.b);
  const QString c = WriteFile(dir, "calls-c.buf", files.c);
  // What Save As writes after each file alone.
  QByteArray each;
  // Each file is opened and saved by itself and the results are joined in the order a, b, c. This
  // is the yardstick for the joint save below, the tail of the first file included.
  for (const QString& path : {a, b, c}) {
    Open(path);
    SaveAs(dir.filePath("alone.txt"));
    each += ReadFile(dir.filePath("alone.txt"));
  }
  auto data = std::make_unique<QMimeData>();
  // Given as c, a, b, so that keeping the order of the drop would show up as a wrong text.
  data->setUrls({QUrl::fromLocalFile(c), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
  EXPECT_EQ(DragAndDrop(form.get(), QPoint(30, 30), *data), Qt::CopyAction);
  Settle();
  ExpectIdle();
  EXPECT_EQ(testing::PlainText(*memo), ExpectedText(files.a) + ExpectedText(files.b) + ExpectedText(files.c));
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("файлов: 3"))) << form->windowTitle().toStdString();
  EXPECT_EQ(open->FileNames(), (QStringList{a, b, c}));
  SaveAs(dir.filePath("all.txt"));
  EXPECT_EQ(ReadFile(dir.filePath("all.txt")), each);
  // Saving over any of them is refused.
  testing::CapturedErrors errors;
  // The middle file is the target, so a check against only the first or the last name would not be
  // enough.
  SaveAs(b);
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(ReadFile(b), QByteArray::fromStdString(files.b));
}

TEST_F(OpenTest, AMissingFileAmongSeveralOnTheCommandLineIsNamedAndTheOthersLoad) {
  const ThreeFiles files;
  const QString a = WriteFile(dir, "a.buf", files.a);
  const QString missing = dir.filePath("b.buf");
  const QString c = WriteFile(dir, "c.buf", files.c);
  testing::CapturedErrors errors;
  auto dialog = std::make_unique<testing::ScriptedDialog>();
  // Taken before the dialog is moved into the window, as `dialog` is null afterwards; the pointer
  // is good only while the window keeps the dialog.
  testing::ScriptedDialog* started_open = dialog.get();
  TForm1 started(nullptr, std::move(dialog), nullptr,
                 std::make_unique<testing::MemoryStore>(placement));
  started.OpenAtStart({a, missing, c});
  started.show();
  Settle();
  auto* text = started.findChild<TextArea*>("Memo1");
  EXPECT_EQ(testing::PlainText(*text), ExpectedText(files.a) + ExpectedText(files.c));
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts.front(), missing + QStringLiteral(": Файл не найден."));
  // Only loaded files count: three were named, one is missing, so the title says 2.
  EXPECT_TRUE(started.windowTitle().endsWith(QStringLiteral("файлов: 2")));
  // One file again: the program's own title.
  started_open->Answer(a);
  started.findChild<QAction*>("FileOpen2")->trigger();
  // Checked without Settle: the load has to be over when the Open command returns.
  EXPECT_EQ(testing::PlainText(*text), ExpectedText(files.a));
  EXPECT_FALSE(started.windowTitle().contains(QStringLiteral("файлов")));
}

TEST_F(OpenTest, TextDroppedOnTheTextAreaGoesInWhereItIsDropped) {
  struct Case {
    const char* name;
    QString text;
    QList<QUrl> urls;
    const char16_t* after;
  };
  const Case cases[] = {
      {"plain text", "big ", {}, u"hello big |world\nsecond"},
      {"line breaks of any kind", "a\r\nb\rc", {}, u"hello a\nb\nc|world\nsecond"},
      {"a web link's text",
       "http://example.org/",
       {QUrl("http://example.org/")},
       u"hello http://example.org/|world\nsecond"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMarked(*memo, QStringLiteral("|hello world\nsecond"));
    memo->Select({0, 6}, {0, 6});
    const QPoint at = memo->CaretRect().center() + QPoint(1, 0);
    // Moves the caret to the second line, so that text inserted at the caret instead of at the
    // drop point would land before "second" and fail.
    memo->Select({1, 0}, {1, 0});
    const auto data = TextData(c.text, c.urls);
    EXPECT_EQ(DragAndDrop(memo->viewport(), at, *data), Qt::CopyAction);
    Settle();
    // The mark is the caret, which must end up behind the dropped text: "big " dropped at column 6
    // leaves it at column 10.
    EXPECT_EQ(MarkedText(*memo), QString::fromUtf16(c.after));
    // One undo step takes the drop back.
    memo->Undo();
    EXPECT_EQ(testing::PlainText(*memo), "hello world\nsecond");
  }
  EXPECT_EQ(open->executed, 0);
}

TEST_F(OpenTest, TheFileNamedOnTheCommandLineLoadsOnceTheWindowIsShown) {
  const std::string bytes = MakeRecords(40);
  const QString path = WriteFile(dir, "calls.buf", bytes);
  auto dialog = std::make_unique<testing::ScriptedDialog>();
  testing::ScriptedDialog* started_open = dialog.get();
  TForm1 started(nullptr, std::move(dialog), nullptr,
                 std::make_unique<testing::MemoryStore>(placement));
  started.OpenAtStart({path});
  auto* text = started.findChild<TextArea*>("Memo1");
  // Gives a load that was queued too early its chance to run; without this the check for an empty
  // text would prove little.
  Settle();
  EXPECT_TRUE(text->Document().IsEmpty());  // nothing before the window is up
  started.show();
  Settle();
  EXPECT_EQ(testing::PlainText(*text), ExpectedText(bytes));
  EXPECT_FALSE(started.IsLoading());
  EXPECT_FALSE(started.IsModified());
  EXPECT_EQ(started_open->FileName(), path);
  EXPECT_EQ(started_open->executed, 0);
}

TEST_F(OpenTest, EscDuringALoadStops) {
  const QString path = WriteFile(dir, "calls.buf", MakeRecords(200000));
  int handovers = 0;
  // At the load's first hand-over, which follows its first records: however fast the rest
  // would come, it is still to come.
  AtEachHandover([&] {
    // The count rises only while a load runs, and everything but the first such hand-over returns
    // here, so Esc is pressed exactly once.
    if (!form->IsLoading() || ++handovers != 1) return;
    QWidget* focus = QApplication::focusWidget();
    // No widget has the focus when the window is not active; the key then goes to the window
    // itself.
    QTest::keyClick(focus ? focus : form.get(), Qt::Key_Escape);
  });
  Open(path);
  // The two bounds together say that the stop came part way and that the lines already read stay.
  EXPECT_GT(LinesShown(), 0);
  EXPECT_LT(LinesShown(), 200000);
  ExpectIdle();
}

TEST_F(OpenTest, CtrlSOpensSaveAs) {
  memo->setFocus();
  testing::SetText(*memo, "text");
  const QString path = dir.filePath("out.txt");
  save->Answer(path);
  QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(save->executed, 1);
  EXPECT_EQ(ReadFile(path), "text");
}

// --- The question before edits are lost ---------------------------------------------------

enum class Leave { kOpen, kDrop, kExit, kCloseBox };

class SaveQuestionTest : public OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    // Three records against nine: the texts must differ, because Left() recognises the second file
    // by its text.
    first_bytes = MakeRecords(3);
    second_bytes = MakeRecords(9);
    first = WriteFile(dir, "first.buf", first_bytes);
    second = WriteFile(dir, "second.buf", second_bytes);
  }

  // Leaves the text the way `how` does; Open and a drop go for the second file.
  void LeaveBy(Leave how) {
    switch (how) {
      case Leave::kOpen:
        // Queued before the command runs. If the question is answered with a cancel, the dialog
        // never opens and this answer stays unused, so a caller that goes on must clear it.
        open->Answer(second);
        Command("FileOpen2")->trigger();
        break;
      case Leave::kDrop:
        // The temporary data is gone once this statement ends, before Settle runs the queued load,
        // so the window has to take the path out during the drop.
        DragAndDrop(form.get(), QPoint(30, 30), *FileData(second));
        break;
      case Leave::kExit:
        Command("FileExit2")->trigger();
        break;
      case Leave::kCloseBox:
        form->close();
        break;
    }
    Settle();
  }

  // Whether the text or the window went: the second file shown, or the window closed.
  bool Left() const {
    // Holds only if the second file was not on show before LeaveBy, so the tests load another text
    // first.
    return !form->isVisible() || testing::PlainText(*memo) == ExpectedText(second_bytes);
  }

  // Types through key events, as a user would. The tests that take it back call Undo once, so the
  // four letters must form one undo step.
  void TypeInto() {
    memo->setFocus();
    QTest::keyClicks(memo, "edit");
  }

  std::string first_bytes, second_bytes;
  QString first, second;
};

TEST_F(SaveQuestionTest, EditedTextIsSavedLeftOrKeptAsTheUserAnswers) {
  const Leave ways[] = {Leave::kOpen, Leave::kDrop, Leave::kExit, Leave::kCloseBox};
  struct Answer {
    const char* name;
    SaveChoice choice;
    bool save_dialog_accepts;  // for Да: the Save dialog accepts a name, or is cancelled
    bool leaves;
    bool saved;
  };
  const Answer answers_given[] = {
      {"Да, saved", SaveChoice::kSave, true, true, true},
      {"Да, Save As cancelled", SaveChoice::kSave, false, false, false},
      {"Нет", SaveChoice::kDiscard, false, true, false},
      {"Отмена", SaveChoice::kCancel, false, false, false},
  };
  int run = 0;
  for (const Leave how : ways) {
    for (const Answer& a : answers_given) {
      SCOPED_TRACE(::testing::Message() << "way " << int(how) << ", " << a.name);
      form->show();
      QApplication::setActiveWindow(form.get());
      if (form->IsModified()) answers = {SaveChoice::kDiscard};  // kept by the case before
      Open(first);
      TypeInto();
      const QString edited = testing::PlainText(*memo);
      // A new name for every run, 1 to 16, so a file saved by an earlier run cannot satisfy the
      // check that this one exists.
      const QString saved_path = dir.filePath(QStringLiteral("saved-%1.txt").arg(++run));
      if (a.choice == SaveChoice::kSave) save->Answer(a.save_dialog_accepts ? saved_path : "");
      answers = {a.choice};
      // Reset only now, since Open(first) above runs the Open dialog and may ask a question of its
      // own.
      questions = 0;
      save->executed = 0;
      open->executed = 0;
      LeaveBy(how);
      EXPECT_EQ(questions, 1);
      EXPECT_EQ(save->executed, a.choice == SaveChoice::kSave ? 1 : 0);
      // Open shows its dialog only once the edits are settled.
      if (how == Leave::kOpen) {
        EXPECT_EQ(open->executed, a.leaves ? 1 : 0);
      }
      // After a cancel the answer queued by LeaveBy is still waiting and would otherwise carry
      // over into the next round.
      open->ClearAnswers();
      EXPECT_EQ(Left(), a.leaves);
      if (!a.leaves) {
        EXPECT_EQ(testing::PlainText(*memo), edited);
      }
      EXPECT_EQ(QFile::exists(saved_path), a.saved);
      if (a.saved) {
        // The copy is needed because replace() changes the string it is called on.
        EXPECT_EQ(ReadFile(saved_path), QString(edited).replace("\n", "\r\n").toLatin1());
      }
    }
  }
}

TEST_F(SaveQuestionTest, NoQuestionAfterALoadAStoppedLoadASaveOrUndoingBackToIt) {
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  const QString big = WriteFile(dir, "big.buf", MakeRecords(200000));
  const Case cases[] = {
      {"a plain load", [&] { Open(first); }},
      {"a stopped load",
       [&] {
         // Fires inside Open, while the big file is loading, and triggers Stop there.
         QTimer::singleShot(0, form.get(), [&] { Command("Action1")->trigger(); });
         Open(big);
       }},
      {"edits, then a save",
       [&] {
         Open(first);
         TypeInto();
         SaveAs(dir.filePath("saved.txt"));
       }},
      {"edits undone",
       [&] {
         Open(first);
         TypeInto();
         memo->Undo();
       }},
      {"edits, a save, more edits undone",
       [&] {
         Open(first);
         TypeInto();
         SaveAs(dir.filePath("saved.txt"));
         TypeInto();
         // Undo returns to the text as saved, not as loaded, so the window must measure its edits
         // from the last save.
         memo->Undo();
       }},
      {"edits, then Нет and a load",
       [&] {
         // Types over whatever the round before left on show, so this case asks its question here,
         // within the preparation.
         TypeInto();
         answers = {SaveChoice::kDiscard};
         Open(first);
       }},
  };
  const Leave ways[] = {Leave::kOpen, Leave::kDrop, Leave::kExit, Leave::kCloseBox};
  for (const Case& c : cases) {
    for (const Leave how : ways) {
      SCOPED_TRACE(::testing::Message() << c.name << ", way " << int(how));
      form->show();
      QApplication::setActiveWindow(form.get());
      c.before();
      // Drops the question that the preparation itself may have asked; only those asked on leaving
      // count.
      questions = 0;
      EXPECT_FALSE(form->IsModified());
      LeaveBy(how);
      EXPECT_EQ(questions, 0);
      EXPECT_TRUE(Left());
    }
  }
}

TEST_F(SaveQuestionTest, AFailedLoadLeavesTheEditsToBeAskedAbout) {
  Open(first);
  TypeInto();
  answers = {SaveChoice::kDiscard};
  {
    testing::CapturedErrors errors;
    Open(dir.filePath("no-such.buf"));
    EXPECT_EQ(errors.texts.size(), 1u);
  }
  // The user agreed to discard, but no new file came in, so the edits are still there and still
  // count as unsaved.
  EXPECT_TRUE(form->IsModified());
  answers = {SaveChoice::kCancel};
  Command("FileExit2")->trigger();
  // One question for the failed open and one for the exit; the second shows that the first answer
  // was not remembered.
  EXPECT_EQ(questions, 2);
  EXPECT_TRUE(form->isVisible());
}

TEST(SaveQuestionBoxTest, AsksInRussianUnderTheApplicationTitle) {
  struct Case {
    QString button;
    SaveChoice choice;
  };
  const Case cases[] = {{"Да", SaveChoice::kSave},
                        {"Нет", SaveChoice::kDiscard},
                        {"Отмена", SaveChoice::kCancel},
                        {"", SaveChoice::kCancel}};  // Esc
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button.toStdString());
    bool shown = false;
    // Set up beforehand, because AskToSaveChanges blocks until the box is answered; the timer
    // fires in the box's own event loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = true;
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Просмотр документации Тирвал"));
      EXPECT_EQ(box->text(), QStringLiteral("Сохранить изменения?"));
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      QStringList captions;
      for (QAbstractButton* b : box->buttons()) captions << b->text();
      // Sorted because the order of a message box's buttons depends on the platform's style.
      captions.sort();
      EXPECT_EQ(captions, (QStringList{"Да", "Нет", "Отмена"}));
      if (c.button.isEmpty()) return QTest::keyClick(box, Qt::Key_Escape);
      for (QAbstractButton* b : box->buttons())
        if (b->text() == c.button) b->click();
    });
    EXPECT_EQ(AskToSaveChanges(nullptr), c.choice);
    // Without this, a call that returned the right choice and never showed a box would pass.
    EXPECT_TRUE(shown);
  }
}

}  // namespace
}  // namespace tirview::ui
