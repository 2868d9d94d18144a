#pragma once
// The main window with answered dialogs and an answered save question, shown offscreen.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "text/TextArea.h"
#include "window/UnMain.h"
#include "memory_placement_store.h"
#include "test_support.h"

namespace tirview::ui::testing {

// A shown main window with scripted file dialogs, its settings kept in memory, and a temporary
// folder for its files.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Make();
  }

  // A new window over the same stores, as a new run of the program would make.
  void Make() {
    form.reset();
    auto open_dialog = std::make_unique<ScriptedDialog>();
    auto save_dialog = std::make_unique<ScriptedDialog>();
    open = open_dialog.get();
    save = save_dialog.get();
    form = std::make_unique<TForm1>(nullptr, std::move(open_dialog), std::move(save_dialog),
                                    std::make_unique<MemoryStore>(placement),
                                    std::make_unique<MemoryStore>(zoom),
                                    std::make_unique<MemoryStore>(follow_log));
    form->SetSaveQuestion([this](QWidget*) { return Answer(); });
    form->show();
    QApplication::setActiveWindow(form.get());
    memo = form->findChild<TextArea*>("Memo1");
    progress = form->findChild<QProgressBar*>("ProgressBar");
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(progress, nullptr);
  }

  QAction* Command(const char* name) const { return form->findChild<QAction*>(name); }

  // Chooses Open and accepts `path` in the dialog.
  void Open(const QString& path, std::function<void()> during = {}) {
    open->Answer(path, std::move(during));
    Command("FileOpen2")->trigger();
  }

  void SaveAs(const QString& path) {
    save->Answer(path);
    Command("FileSaveAs2")->trigger();
  }

  // Runs `step` at every hand-over to the event loop while a load (or a search) runs.
  void AtEachHandover(std::function<void()> step) {
    // The timer belongs to the window and goes on firing after the load has ended, so `step` has
    // to check `IsLoading` itself when that matters.
    auto* timer = new QTimer(form.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, form.get(), std::move(step));
    timer->start();
  }

  void ExpectIdle() const {
    EXPECT_FALSE(form->IsLoading());
    EXPECT_FALSE(Command("Action1")->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(memo->isVisible());
  }

  // The document counts the empty line after the last break: 50 records make 51 lines, shown as
  // 50.
  int LinesShown() const { return static_cast<int>(memo->Document().LineCount()) - 1; }

  // The save question's next answer; asked with none queued, it fails the test.
  SaveChoice Answer() {
    ++questions;
    if (answers.empty()) {
      ADD_FAILURE() << "the window asked whether to save, unexpectedly";
      return SaveChoice::kCancel;
    }
    const SaveChoice answer = answers.front();
    answers.pop_front();
    return answer;
  }

  QTemporaryDir dir;
  std::shared_ptr<StoreLog> placement = std::make_shared<StoreLog>();
  std::shared_ptr<StoreLog> zoom = std::make_shared<StoreLog>();
  std::shared_ptr<StoreLog> follow_log = std::make_shared<StoreLog>();
  ScriptedDialog* open = nullptr;
  ScriptedDialog* save = nullptr;
  std::unique_ptr<TForm1> form;
  TextArea* memo = nullptr;
  QProgressBar* progress = nullptr;
  std::deque<SaveChoice> answers;
  int questions = 0;
};

}  // namespace tirview::ui::testing
