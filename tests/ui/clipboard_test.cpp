// Copy and Cut of loaded lines: the clipboard's text is the selection as it was, made when
// it is pasted, in the encoding asked for.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "main_window_fixture.h"

namespace tirview::ui::testing {
namespace {

class ClipboardTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Text left by an earlier test could otherwise pass for the result of a copy.
    QGuiApplication::clipboard()->clear();
    Open(WriteFile(dir, "calls.buf", MakeRecords(40)));
    memo->setFocus();
  }
  void Select(TextPosition from, TextPosition to) { memo->Select(from, to); }
  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(ClipboardTest, CopyGivesTheSelectionAsItWasWhateverIsEditedAfter) {
  const struct {
    TextPosition from, to;
  } ranges[] = {{{0, 0}, {40, 0}}, {{3, 5}, {3, 20}}, {{2, 7}, {31, 4}}, {{39, 2}, {40, 0}}};
  for (const auto& r : ranges) {
    Select(r.from, r.to);
    const QString selected = memo->SelectedText();
    Command("EditCopy2")->trigger();
    // Replacing the whole text before the clipboard is read shows that the copy does not depend on
    // the live document.
    SetText(*memo, "edited afterwards");
    EXPECT_EQ(Clipboard(), selected);
    // Other programs ask for bytes: UTF-8 for text/plain.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/plain"), selected.toUtf8());
    // Loading over edited text asks whether to save, so the answer must be queued before Open. The
    // reload gives the next range the original lines again.
    answers.push_back(SaveChoice::kDiscard);
    Open(open->FileName());
  }
}

TEST_F(ClipboardTest, PastingASelectAllCopyBackGivesTheSameText) {
  const QString loaded = PlainText(*memo);
  Command("EditSelectAll2")->trigger();
  Command("EditCopy2")->trigger();
  SetText(*memo, "");
  Command("EditPaste2")->trigger();
  EXPECT_EQ(PlainText(*memo), loaded);
}

TEST_F(ClipboardTest, CutKeepsTheTextAfterItLeftTheDocumentAndANewLoad) {
  Select({1, 0}, {5, 3});
  const QString selected = memo->SelectedText();
  Command("EditCut2")->trigger();
  EXPECT_EQ(memo->Document().LineCount(), 37);
  answers.push_back(SaveChoice::kDiscard);
  Open(WriteFile(dir, "other.buf", MakeRecords(3)));
  EXPECT_EQ(Clipboard(), selected);
}

}  // namespace
}  // namespace tirview::ui::testing
