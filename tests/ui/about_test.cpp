// The About dialog: its texts and places, how it closes, and where its links lead.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <vector>

#include "about/UnAbSh.h"
#include "about/maker_info.h"
#include "tirview/platform/regional_settings.h"
#include "tirview/platform/system_info.h"

namespace tirview::ui {
namespace {

// Designed places are at 96 dpi; the dialog scales them to its screen.
int Scaled(const QWidget& widget, int pixels) {
  // Halves round away from zero: at 144 dpi a width of 79 is 118.5 and becomes 119.
  return static_cast<int>(std::lround(pixels * widget.logicalDpiX() / 96.0));
}

QRect Scaled(const QWidget& widget, QRect design) {
  // Position and size are rounded separately, so the far edge can differ by a pixel from scaling
  // that edge itself. At 144 dpi, 3 and 207 become 5 and 311, which end at 316, while 210 alone
  // would give 315. Expected places must be worked out this same way.
  return QRect(Scaled(widget, design.left()), Scaled(widget, design.top()),
               Scaled(widget, design.width()), Scaled(widget, design.height()));
}

// Gives each test a new dialog, not yet shown, and collects the links it opens in a list, so that
// no browser or mail program is started.
class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLinkOpener([this](const QUrl& url) { opened.push_back(url.toString()); });
  }
  // The opener captures this fixture and is set through a free function, so it would outlive the
  // test; left in place, a later click would write into a destroyed object.
  void TearDown() override { SetLinkOpener({}); }

  template <typename T = QLabel>
  T* Child(const char* name) {
    // The object must match both the name and the type T. A miss is reported with EXPECT, as
    // ASSERT cannot be used in a function that returns a value, so the caller may still receive
    // null.
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QPushButton* Button() { return Child<QPushButton>("BitBtn1"); }

  // Being a member, it is built before SetUp runs and is destroyed with the fixture. Closing it
  // may therefore only hide it, never delete it.
  TdlgAbout dialog;
  std::vector<QString> opened;
};

TEST_F(AboutDialogTest, CaptionAndFixedTexts) {
  EXPECT_EQ(dialog.objectName(), "dlgAbout");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("О программе"));
  const struct {
    const char* name;
    QString text;
  } expected[] = {
      {"Label1", QStringLiteral("Операционная система:")},
      {"Label2", QStringLiteral("Оперативной памяти:")},
      {"LName", QStringLiteral("Просмотр документации Тирвал 1.0")},
      {"Label3", QString::fromUtf8(kMakerCopyright)},
      {"Lwww", QString::fromUtf8(kMakerWebHost)},
      {"LEmail", QString::fromUtf8(kMakerEmail)},
  };
  for (const auto& item : expected) {
    QLabel* label = Child(item.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), item.text) << item.name;
  }
  EXPECT_EQ(Button()->text(), QStringLiteral("&Закрыть"));
  EXPECT_FALSE(Button()->icon().isNull());
  EXPECT_EQ(Child("Label3")->text().count('\n'), 1);
}

TEST_F(AboutDialogTest, SystemAndMemoryFilledAtCreation) {
  // The expected texts come from the same platform functions the dialog is meant to use, so this
  // holds on any machine and checks that the right value reaches the right label. Their wording is
  // covered by the tests of those functions.
  EXPECT_EQ(Child("OS")->text().toStdString(),
            platform::OsVersionText(platform::CurrentOsVersionInfo()));
  const QString memory = Child("Mem")->text();
  EXPECT_EQ(memory.toStdString(),
            platform::MemorySizeText(platform::TotalPhysicalMemory(),
                                     platform::ReadRegionalSettings().ThousandSeparator));
  EXPECT_TRUE(memory.endsWith(QStringLiteral(" KB")));
  // " KB" is itself three characters, and it is all that a memory size of zero would give; a
  // longer text proves that digits come before it.
  EXPECT_GT(memory.size(), 3);
}

TEST_F(AboutDialogTest, FixedSizeWithCloseBoxOnly) {
  // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
  const QSize client(Scaled(dialog, 213), Scaled(dialog, 181));
  EXPECT_EQ(dialog.size(), client);
  EXPECT_EQ(dialog.minimumSize(), client);
  EXPECT_EQ(dialog.maximumSize(), client);
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
}

TEST_F(AboutDialogTest, CentredOnTheDesktop) {
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  // Centres are whole pixels, so an odd size inside an even one, or the reverse, can be off by
  // one.
  EXPECT_LE(std::abs(dialog.geometry().center().x() - desktop.center().x()), 1);
  EXPECT_LE(std::abs(dialog.geometry().center().y() - desktop.center().y()), 1);
}

TEST_F(AboutDialogTest, FramesAndButtonAtTheirPlaces) {
  EXPECT_EQ(Child<QFrame>("Bevel1")->geometry(), Scaled(dialog, QRect(3, 2, 207, 65)));
  EXPECT_EQ(Child<QFrame>("Bevel2")->geometry(), Scaled(dialog, QRect(16, 71, 183, 69)));
  EXPECT_EQ(Button()->geometry(), Scaled(dialog, QRect(67, 147, 79, 25)));
  EXPECT_EQ(Child("OS")->geometry(), Scaled(dialog, QRect(7, 20, 197, 29)));
  EXPECT_TRUE(Child("OS")->wordWrap());
}

// Whatever font stands in for MS Sans Serif, each text is shown whole inside its own frame.
TEST_F(AboutDialogTest, EveryTextFitsInsideItsFrame) {
  const struct {
    const char* frame;
    std::vector<const char*> labels;
  } groups[] = {{"Bevel1", {"Label1", "OS", "Label2", "Mem"}},
                {"Bevel2", {"LName", "Label3", "Lwww", "LEmail"}}};
  for (const auto& group : groups) {
    // Geometries are relative to the parent widget, so frame and labels can be compared directly
    // only while they share one parent.
    const QRect frame = Child<QFrame>(group.frame)->geometry();
    std::vector<QRect> placed;
    for (const char* name : group.labels) {
      const QLabel* label = Child(name);
      const QRect place = label->geometry();
      // The second argument asks for strict containment: a label touching the frame's edge fails
      // too.
      EXPECT_TRUE(frame.contains(place, true)) << name;
      // The height a wrapped text needs depends on the width it is given, so it is asked for at
      // the actual width. A text on one line has a fixed size hint to compare with.
      if (label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(place.width()), place.height()) << name;
      } else {
        EXPECT_GE(place.width(), label->sizeHint().width()) << name;
        EXPECT_GE(place.height(), label->sizeHint().height()) << name;
      }
      // Each label is compared with those placed before it, so every pair within a frame is
      // checked once.
      for (const QRect& other : placed) EXPECT_FALSE(place.intersects(other)) << name;
      placed.push_back(place);
    }
  }
}

TEST_F(AboutDialogTest, LinksLookLikeLinks) {
  for (const char* name : {"Lwww", "LEmail"}) {
    const QLabel* link = Child(name);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << name;
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << name;
  }
  // The label shows the bare host; the scheme is added only when the link is opened.
  EXPECT_EQ(Child("Lwww")->text().indexOf(QStringLiteral("://")), -1);
}

TEST_F(AboutDialogTest, ButtonHasTheFocusWhenShown) {
  dialog.show();
  // Asks the dialog which child holds its focus, which does not depend on the window being active
  // on the desktop.
  EXPECT_EQ(dialog.focusWidget(), Button());
  EXPECT_TRUE(Button()->isDefault());
}

TEST_F(AboutDialogTest, EscapeLeavesItOpen) {
  dialog.show();
  // QDialog closes on Escape by default, so the key is tried both on the focused button, from
  // which an unhandled key travels up to the dialog, and on the dialog itself.
  QTest::keyClick(Button(), Qt::Key_Escape);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(AboutDialogTest, EnterClosesIt) {
  // Return is the main key and Enter the one on the keypad; Qt tells them apart, so both are
  // tried, each after showing the dialog again.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    dialog.show();
    QTest::keyClick(Button(), key);
    EXPECT_FALSE(dialog.isVisible()) << key;
  }
}

TEST_F(AboutDialogTest, ButtonAndCloseBoxCloseIt) {
  dialog.show();
  QTest::mouseClick(Button(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  dialog.show();
  EXPECT_TRUE(dialog.close());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AboutDialogTest, LinksOpenWebAndMail) {
  dialog.show();
  QTest::mouseClick(Child("Lwww"), Qt::LeftButton);
  QTest::mouseClick(Child("LEmail"), Qt::LeftButton);
  const std::vector<QString> expected{QStringLiteral("http://") + QString::fromUtf8(kMakerWebHost),
                                      QStringLiteral("mailto:") + QString::fromUtf8(kMakerEmail)};
  EXPECT_EQ(opened, expected);
  // Following a link must not close the dialog.
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(AboutDialogTest, OnlyAWholeLeftClickOpensALink) {
  dialog.show();
  QLabel* link = Child("Lwww");
  QTest::mouseClick(link, Qt::RightButton);
  QTest::mousePress(link, Qt::LeftButton);
  // The point (-5, -5) lies outside the label. A press on the link followed by a release there is
  // an abandoned click and must open nothing.
  QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_TRUE(opened.empty());
}

// The entry the main window uses runs the dialog modally and frees it once it closes.
TEST(ShowAboutDialog, RunsModallyUntilClosed) {
  QWidget owner;
  QPointer<TdlgAbout> seen;
  bool open_after_escape = false;
  // ShowAboutDialog blocks in its own event loop, so the checks are queued beforehand and run
  // inside that loop once the dialog is up.
  QTimer::singleShot(0, [&] {
    seen = owner.findChild<TdlgAbout*>();
    if (!seen) return;
    EXPECT_EQ(QApplication::activeModalWidget(), seen.data());
    QWidget* focused = seen->focusWidget();
    if (!focused) return seen->done(QDialog::Rejected);  // never leave the test hanging
    QTest::keyClick(focused, Qt::Key_Escape);
    open_after_escape = seen->isVisible();
    QTest::keyClick(focused, Qt::Key_Return);
    // If Return failed to close the dialog, it is ended here, so that the test goes on to report
    // instead of blocking for ever.
    if (seen->isVisible()) seen->done(QDialog::Rejected);
  });
  ShowAboutDialog(&owner);
  EXPECT_TRUE(open_after_escape);
  // The QPointer turns null when the dialog is deleted. The owner is still alive here, so it was
  // not the owner's destruction that freed it.
  EXPECT_TRUE(seen.isNull());
  EXPECT_TRUE(owner.findChildren<TdlgAbout*>().isEmpty());
}

}  // namespace
}  // namespace tirview::ui
