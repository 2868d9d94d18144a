// The standard Open dialog as Qt's own widgets draw it: its size, its columns and Russian names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <cmath>
#include <utility>

#include "window/FileDialogs.h"
#include "test_support.h"

namespace tirview::ui {
namespace {

// Design sizes are meant for 96 dpi and grow with the widget's own: at 120 dpi, 760 becomes 950.
int Scaled(const QWidget& widget, int pixels) {
  return static_cast<int>(std::lround(pixels * widget.logicalDpiX() / 96.0));
}

TEST(FileDialogsTest, OpenDialogIsLargeFitsItsColumnsAndNamesFoldersInRussian) {
  QTranslator russian;
  // Where Qt's own translations are not installed the load fails, and the test goes on without the
  // check of the Russian word.
  const bool translated = russian.load(QLocale(QLocale::Russian), "qtbase", "_",
                                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (translated) QCoreApplication::installTranslator(&russian);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("записи")));
  testing::WriteFile(dir, "calls.buf", testing::MakeRecords(3));

  bool inspected = false;
  // Execute blocks in the dialog's own event loop, so the checks are queued beforehand and run
  // inside that loop. An ASSERT in here leaves the lambda alone, not the test; `inspected`,
  // checked after Execute, tells whether the dialog was reached at all.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Closes the dialog however the lambda is left. Without it a failed ASSERT further down would
    // leave the dialog open and Execute waiting.
    const auto reject = qScopeGuard([dialog] { dialog->reject(); });
    inspected = true;
    const QSize area = dialog->screen()->availableGeometry().size() * 9 / 10;
    const QSize design(Scaled(*dialog, 760), Scaled(*dialog, 460));
    // The order of the two limits matters: the screen's nine tenths cut the design size down, then
    // the minimum hint may raise it again. An available area of 800 x 480 at 96 dpi gives 720 x
    // 432, unless the dialog's contents need more.
    EXPECT_EQ(dialog->size(), design.boundedTo(area).expandedTo(dialog->minimumSizeHint()));

    dialog->setDirectory(dir.path());
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(view, nullptr);
    const QModelIndex folder = model->index(dir.filePath(QStringLiteral("записи")));
    const QModelIndex file = model->index(dir.filePath(QStringLiteral("calls.buf")));
    // QFileSystemModel gathers its entries on another thread, so the type stays empty for a while
    // after setDirectory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->type(folder).isEmpty(); }, 5000));
    EXPECT_EQ(model->type(folder), QCoreApplication::translate("QFileDialog", "Folder"));
    if (translated) {
      EXPECT_EQ(model->type(folder), QStringLiteral("Папка"));
    }

    // Size, type and date take what their texts need; the name takes the rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->data(file.siblingAtColumn(3)).isNull(); }));
    // Lets the header carry out any resizing still queued before its sections are measured.
    QApplication::processEvents();
    QHeaderView* header = view->header();
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
      SCOPED_TRACE(column);
      EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::ResizeToContents);
      // QTreeView makes sizeHintForColumn protected, so the call goes through the base class,
      // where it is public; being virtual, it still reaches the tree's own version.
      EXPECT_GE(header->sectionSize(column),
                static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column));
    }
  });
  const auto dialog = MakeStandardFileDialog(FileDialogKind::Open);
  EXPECT_FALSE(dialog->Execute(nullptr));
  EXPECT_TRUE(inspected);
  if (translated) QCoreApplication::removeTranslator(&russian);
}

// Each dialog bears its command's caption whatever translation is loaded, as the desktop's own
// dialog shows the title it is given.
TEST(FileDialogsTest, EachDialogIsTitledWithItsCommandsCaption) {
  for (const auto& [kind, title] : {std::pair{FileDialogKind::Open, "Открыть"},
                                    std::pair{FileDialogKind::Save, "Сохранить как"}}) {
    SCOPED_TRACE(title);
    QString shown;
    // Queued before Execute for the same reason as above: the caption can be read only while the
    // modal loop runs. Closing the window counts as a cancel, hence the false expected from
    // Execute.
    QTimer::singleShot(0, [&shown] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      shown = dialog->windowTitle();
      dialog->close();
    });
    EXPECT_FALSE(MakeStandardFileDialog(kind)->Execute(nullptr));
    EXPECT_EQ(shown, QString::fromUtf8(title));
  }
}

TEST(FileDialogsTest, OpenTakesSeveralFilesInTheOrderOfTheirNames) {
  QTemporaryDir dir;
  for (const char* name : {"calls10.buf", "calls2.buf", "Calls1.buf"}) {
    // The files must exist, since Qt's dialog does not accept a name to open that it cannot find.
    QFile file(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  auto dialog = MakeStandardFileDialog(FileDialogKind::Open);
  dialog->SetFileName(dir.filePath("calls10.buf"));
  QTimer::singleShot(0, [&dir] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    shown->setDirectory(dir.path());
    // Qt's dialog takes several names from one field when each is in quotes. They are typed in an
    // order that differs from the one expected back.
    edit->setText(QStringLiteral("\"calls10.buf\" \"Calls1.buf\" \"calls2.buf\""));
    // QFileDialog's own accept is protected; the public virtual one of QDialog leads to it.
    static_cast<QDialog*>(shown)->accept();
  });
  ASSERT_TRUE(dialog->Execute(nullptr));
  // Numbers within names count by value and case does not matter: comparing character by character
  // would put calls10 before calls2.
  EXPECT_EQ(dialog->FileNames(), (QStringList{dir.filePath("Calls1.buf"), dir.filePath("calls2.buf"),
                                              dir.filePath("calls10.buf")}));
}

TEST(FileDialogsTest, SaveOffersTextAndCsvAndKeepsTheTypeChosen) {
  auto dialog = MakeStandardFileDialog(FileDialogKind::Save);
  QStringList offered;
  QString selected;
  // One dialog object is executed twice. The first use picks CSV, the second changes no type, so
  // `selected` ends up holding what the dialog itself remembered.
  for (int use = 0; use < 2; ++use) {
    QTimer::singleShot(0, [&, use] {
      auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      offered = shown->nameFilters();
      selected = shown->selectedNameFilter();
      if (use == 0) shown->selectNameFilter(QStringLiteral("CSV (*.csv)"));
      // The name bears no suffix of its own, so the answer of SavesCsv at the end rests on the
      // type chosen.
      shown->selectFile(QDir::temp().filePath(QStringLiteral("out")));
      static_cast<QDialog*>(shown)->accept();
    });
    ASSERT_TRUE(dialog->Execute(nullptr));
  }
  EXPECT_EQ(offered, (QStringList{"Текст (*.txt)", "CSV (*.csv)", "Все файлы (*)"}));
  EXPECT_EQ(selected, QStringLiteral("CSV (*.csv)")) << "the second use starts with the type chosen";
  EXPECT_TRUE(SavesCsv(dialog->FileName(), dialog->SelectedFilter()));
}

TEST(FileDialogsTest, CsvIsWrittenForItsTypeOrForItsNameWithNoTypeOrEveryFile) {
  struct Case {
    const char* name;
    const char* filter;
    bool csv;
  };
  // A type that names a format wins over the suffix: "out.txt" under CSV is CSV, "out.csv" under
  // text is not. The suffix decides, in either case of letters, when the type is every file or is
  // empty; with no suffix either, the result is text.
  const Case cases[] = {
      {"out", "CSV (*.csv)", true},         {"out.txt", "CSV (*.csv)", true},
      {"out.csv", "Текст (*.txt)", false},  {"out.CSV", "Все файлы (*)", true},
      {"out.txt", "Все файлы (*)", false},  {"out.csv", "", true},
      {"out", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.filter);
    EXPECT_EQ(SavesCsv(QString::fromUtf8(c.name), QString::fromUtf8(c.filter)), c.csv);
  }
}

}  // namespace
}  // namespace tirview::ui
