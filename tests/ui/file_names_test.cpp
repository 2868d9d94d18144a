// Files whose names are not UTF-8 (a folder of names in code page 1251, say) open from the
// command line, through the Open dialog and by a drop, and Save As writes exactly the name
// chosen.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "main_window_fixture.h"
#include "tirview/platform/file_path.h"

namespace tirview::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedText;
using testing::MakeRecords;

#ifndef _WIN32

class FileNamesTest : public testing::MainWindowTest {
 protected:
  // Qt's own removal of the folder skips the names it cannot decode.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
  }

  fs::path Folder() const { return fs::path(dir.path().toUtf8().toStdString()); }

  // Writes `bytes` to `name`, a name in raw bytes below the test's folder.
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = Folder() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

// Names as they come from other systems: code page 1251, a lone 0xFF, broken UTF-8.
const char* const kNames[] = {
    "bad_\xff.buf",
    "\xcf\xf0\xe8\xec\xe5\xf0.buf",               // "Пример" in code page 1251
    "\xcf\xe0\xef\xea\xe0/\xe7\xe2\xee\xed.buf",  // "Папка/звон"
    "half_\xd0.buf",
    "\xed\xa0\x80surrogate.buf",
    "\xd0\x97\xd0\xb2\xd0\xbe\xd0\xbd\xd0\xbe\xd0\xba.buf",  // "Звонок" in UTF-8, for contrast
};

TEST_F(FileNamesTest, ANameThatIsNotUtf8OpensFromTheCommandLine) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string bytes = MakeRecords(7);
    const fs::path path = Write(name, bytes);
    testing::CapturedErrors errors;
    TForm1 started(nullptr, std::make_unique<testing::ScriptedDialog>(), nullptr,
                   std::make_unique<testing::MemoryStore>(placement));
    // As the program's entry point takes the argument: relative to the working folder.
    const fs::path was = fs::current_path();
    fs::current_path(Folder());
    started.OpenAtStart({platform::AbsoluteFileName(fs::path(name))});
    fs::current_path(was);
    started.show();
    Settle();
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front().toStdString();
    EXPECT_EQ(testing::PlainText(*started.findChild<TextArea*>("Memo1")), ExpectedText(bytes));
  }
}

TEST_F(FileNamesTest, ANameThatIsNotUtf8OpensThroughTheDialogAndByADrop) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string first = MakeRecords(5);
    const fs::path path = Write(name, first);
    testing::CapturedErrors errors;
    Open(platform::FileNameOf(path));
    EXPECT_EQ(testing::PlainText(*memo), ExpectedText(first));

    const std::string second = MakeRecords(9);
    Write(name, second);
    QMimeData data;
    data.setData(
        QStringLiteral("text/uri-list"),
        "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/") + "\r\n");
    QDropEvent drop(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QApplication::sendEvent(form.get(), &drop);
    Settle();
    EXPECT_EQ(testing::PlainText(*memo), ExpectedText(second));
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front().toStdString();
  }
}

TEST_F(FileNamesTest, SaveAsWritesToExactlyTheNameChosen) {
  testing::SetText(*memo, QStringLiteral("ab"));
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const fs::path path = Folder() / (std::string(name) + ".txt");
    fs::create_directories(path.parent_path());
    SaveAs(platform::FileNameOf(path));
    EXPECT_EQ(Read(path), "ab");
  }
}

#endif

}  // namespace
}  // namespace tirview::ui
