// The document's save point and the changes it tells its views of.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "record_files.h"
#include "tirview/core/document/document.h"
#include "tirview/core/record/record_line.h"

namespace tirview {
namespace {

using testing::MakeRecord;

// One step of a session: what is done, then whether the text differs from the saved one.
struct Step {
  char op;  // t: type "x" at the end, e: an edit of its own, u: undo, r: redo, s: save,
            // a: append a record, c: clear
  bool modified;
};

class SavePointTest : public ::testing::Test {
 protected:
  void Run(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << i << " '" << steps[i].op << "'");
      Do(steps[i].op);
      EXPECT_EQ(document_.IsModified(), steps[i].modified);
      if (steps[i].op == 's') saved_ = Text();
      // Unmodified is exactly the saved text.
      if (!steps[i].modified) {
        EXPECT_EQ(Text(), saved_);
      }
    }
  }

 private:
  void Do(char op) {
    switch (op) {
      case 't':
        document_.Replace({document_.End(), document_.End()}, u"x", EditKind::kTyping);
        break;
      case 'e':
        document_.Replace({document_.End(), document_.End()}, u"y\n", EditKind::kOther);
        break;
      case 'u':
        document_.Undo();
        break;
      case 'r':
        document_.Redo();
        break;
      case 's':
        document_.MarkSaved();
        break;
      case 'a':
        document_.AppendRecord(MakeRecord(record_++), formatter_);
        saved_ = Text();  // appended lines are no edit: a saved text takes them in
        break;
      case 'c':
        document_.Clear();
        saved_.clear();
        break;
    }
  }

  std::u16string Text() const { return document_.Text({{0, 0}, document_.End()}); }

  TextDocument document_;
  SharedLineFormatter formatter_ = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  std::u16string saved_;
  std::uint32_t record_ = 0;
};

TEST_F(SavePointTest, UndoAndRedoBackOntoTheSavedTextAreUnmodified) {
  Run({{'t', true}, {'u', false}, {'r', true}, {'u', false}, {'u', false}});
  Run({{'e', true}, {'s', false}, {'e', true}, {'u', false}, {'u', true}, {'r', false}});
}

TEST_F(SavePointTest, TypingAfterASaveIsAStepOfItsOwn) {
  // "xx" is saved; the third x would merge into the step that typed the first two.
  Run({{'t', true}, {'t', true}, {'s', false}, {'t', true}, {'u', false}, {'u', true}});
}

TEST_F(SavePointTest, AnEditAfterUndoingPastTheSaveLosesTheWayBack) {
  Run({{'e', true}, {'s', false}, {'u', true}, {'e', true}, {'u', true}, {'r', true}});
}

TEST_F(SavePointTest, AppendedLinesAreNoEditAndClearStartsSaved) {
  Run({{'a', false}, {'a', false}, {'t', true}, {'a', true}, {'s', false}, {'a', false}});
  Run({{'t', true}, {'c', false}, {'a', false}});
}

class Recorder : public DocumentObserver {
 public:
  void DocumentChanged(DocumentChange change) override { changes.push_back(change); }
  std::vector<DocumentChange> changes;
};

TEST(DocumentObserverTest, HearsEachChangeOnceUntilItUnsubscribes) {
  TextDocument document;
  Recorder recorder;
  document.Subscribe(&recorder);
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  document.Clear();
  document.AppendRecord(MakeRecord(0), formatter);
  document.Replace({{0, 0}, {0, 1}}, u"x");
  document.Undo();
  document.Redo();
  document.Redo();  // nothing to redo: no change
  document.MarkSaved();
  using enum DocumentChange;
  EXPECT_EQ(recorder.changes,
            (std::vector<DocumentChange>{kReset, kAppended, kEdited, kEdited, kEdited}));
  document.Unsubscribe(&recorder);
  document.Replace({{0, 0}, {0, 1}}, u"y");
  EXPECT_EQ(recorder.changes.size(), 5u);
}

}  // namespace
}  // namespace tirview
