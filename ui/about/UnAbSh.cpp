#include "about/UnAbSh.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <string>
#include <utility>

#include "shared/ErrorDisplay.h"
#include "about/LinkLabel.h"
#include "shared/WindowLook.h"
#include "about/maker_info.h"
#include "tirview/platform/regional_settings.h"
#include "tirview/platform/system_info.h"
#include "tirview/program_info.h"

namespace tirview::ui {
namespace {

// Places of the client area at 96 dpi: left, top, width, height.
constexpr QSize kClientSize(213, 181);
constexpr QRect kBevel1(3, 2, 207, 65);
constexpr QRect kLabel1(35, 4, 123, 13);
constexpr QRect kOS(7, 20, 197, 29);
constexpr QRect kLabel2(7, 50, 110, 13);
constexpr QRect kMem(121, 50, 23, 13);
constexpr QRect kBevel2(16, 71, 183, 69);
constexpr QRect kLName(18, 76, 177, 13);
constexpr QRect kLabel3(47, 92, 123, 26);
constexpr QRect kLwww(37, 120, 47, 13);
constexpr QRect kLEmail(92, 120, 89, 13);
constexpr QRect kBitBtn1(67, 147, 79, 25);
constexpr int kLabelGap = 4;

// Fallback fonts run wider than MS Sans Serif; below this a text would stop being readable.
constexpr double kSmallestPointSize = 6.5;
constexpr double kShrinkStep = 0.25;

std::function<void(const QUrl&)>& LinkOpener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

// The shell's verdict is not reported: a link that cannot be opened simply does nothing.
void OpenLink(const QString& text) {
  const QUrl url(text, QUrl::TolerantMode);
  if (LinkOpener()) {
    LinkOpener()(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment | Qt::AlignTop);
  return label;
}

QFrame* MakeBevel(QWidget* parent, const char* name) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(QLatin1String(name));
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  return bevel;
}

bool Fits(const QLabel* label, QSize room) {
  if (label->wordWrap()) return label->heightForWidth(room.width()) <= room.height();
  const QSize hint = label->sizeHint();
  return hint.width() <= room.width() && hint.height() <= room.height();
}

// A text too big for its room gets a slightly smaller font rather than being cut off.
void ShrinkToFit(QLabel* label, QSize room) {
  QFont font = label->font();
  while (!Fits(label, room) && font.pointSizeF() - kShrinkStep >= kSmallestPointSize) {
    font.setPointSizeF(font.pointSizeF() - kShrinkStep);
    label->setFont(font);
  }
}

// The height a label needs: its designed one, or more when its font is taller.
int NeededHeight(const QLabel* label, const QRect& place) {
  return std::max(place.height(), label->sizeHint().height());
}

// A label that sizes itself to its text grows rightwards from its designed left edge, stepping
// back left when it would cross `bounds`.
void PlaceFromLeft(QLabel* label, const QRect& place, const QRect& bounds) {
  ShrinkToFit(label, QSize(bounds.right() - place.left() + 1, bounds.height()));
  QRect rect(place.topLeft(), QSize(label->sizeHint().width(), NeededHeight(label, place)));
  if (rect.right() > bounds.right()) rect.moveRight(bounds.right());
  label->setGeometry(rect);
}

// A centred label keeps its designed centre and widens, within `bounds`, when its text needs it.
void PlaceCentred(QLabel* label, const QRect& place, const QRect& bounds) {
  ShrinkToFit(label, QSize(bounds.width(), bounds.height()));
  const int width = std::min(std::max(place.width(), label->sizeHint().width()), bounds.width());
  QRect rect(0, place.top(), width, NeededHeight(label, place));
  rect.moveLeft(place.center().x() - width / 2);
  rect.moveLeft(std::clamp(rect.left(), bounds.left(), bounds.right() + 1 - width));
  label->setGeometry(rect);
}

}  // namespace

TdlgAbout::TdlgAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgAbout"));
  setWindowTitle(QStringLiteral("О программе"));
  // A fixed dialog border: a caption with the close box only. Without the system-menu hint
  // Windows gives the dialog its modal frame, as a dialog border has it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  ApplyWindowLook(this);
  setFixedSize(ScaledToScreen(kClientSize.width()), ScaledToScreen(kClientSize.height()));
  CreateControls();
  FormCreate();
  PlaceControls();
  CentreOnDesktop();
  BitBtn1->setFocus();
}

// An explicit place also keeps Qt from centring the dialog over its parent instead.
void TdlgAbout::CentreOnDesktop() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), desktop));
}

void TdlgAbout::CreateControls() {
  Bevel1 = MakeBevel(this, "Bevel1");
  Label1 = MakeLabel(this, "Label1", QStringLiteral("Операционная система:"));
  OS = MakeLabel(this, "OS", QString());
  OS->setWordWrap(true);
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Оперативной памяти:"));
  Mem = MakeLabel(this, "Mem", QString());
  Bevel2 = MakeBevel(this, "Bevel2");
  LName = MakeLabel(this, "LName",
                    ApplicationTitle() + QLatin1Char(' ') + QLatin1String(info::kShortVersion),
                    Qt::AlignHCenter);
  Label3 = MakeLabel(this, "Label3", QString::fromUtf8(kMakerCopyright), Qt::AlignHCenter);
  Lwww = new LinkLabel(QString::fromUtf8(kMakerWebHost), this);
  Lwww->setObjectName(QStringLiteral("Lwww"));
  connect(Lwww, &LinkLabel::clicked, this, [this] { RunGuarded([this] { LwwwClick(); }); });
  LEmail = new LinkLabel(QString::fromUtf8(kMakerEmail), this);
  LEmail->setObjectName(QStringLiteral("LEmail"));
  connect(LEmail, &LinkLabel::clicked, this, [this] { RunGuarded([this] { LEmailClick(); }); });
  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                            QStringLiteral("&Закрыть"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TdlgAbout::FormCreate() { ShowSystemInfo(); }

// The memory is read anew for every dialog; the version data only once per run.
void TdlgAbout::ShowSystemInfo() {
  DescribeWindowsVersion();
  const std::string separator = platform::ReadRegionalSettings().ThousandSeparator;
  Mem->setText(
      QString::fromStdString(platform::MemorySizeText(platform::TotalPhysicalMemory(), separator)));
}

void TdlgAbout::DescribeWindowsVersion() {
  OS->setText(QString::fromStdString(platform::OsVersionText(platform::CurrentOsVersionInfo())));
}

// Controls sit at their designed places, scaled; labels whose text runs wider in the fallback
// fonts grow or shrink their font so that nothing is cut off or leaves its frame.
void TdlgAbout::PlaceControls() {
  Bevel1->setGeometry(Scaled(kBevel1));
  Bevel2->setGeometry(Scaled(kBevel2));
  BitBtn1->setGeometry(Scaled(kBitBtn1));
  const QRect system = InnerRect(Bevel1);
  const QRect program = InnerRect(Bevel2);
  PlaceFromLeft(Label1, Scaled(kLabel1), system);
  OS->setGeometry(Scaled(kOS));
  ShrinkToFit(OS, OS->size());
  PlaceMemoryRow(system);
  PlaceCentred(LName, Scaled(kLName), program);
  PlaceCentred(Label3, Scaled(kLabel3), program);
  PlaceLinks();
}

// The memory caption and its figure share a row and a font size, so that they read as one line.
void TdlgAbout::PlaceMemoryRow(const QRect& bounds) {
  const QRect caption = Scaled(kLabel2);
  const int gap = ScaledToScreen(kLabelGap);
  const auto right = [&] {
    const int mem_left =
        std::max(ScaledToScreen(kMem.left()), caption.left() + Label2->sizeHint().width() + gap);
    return mem_left + Mem->sizeHint().width() - 1;
  };
  QFont font = Label2->font();
  while (right() > bounds.right() && font.pointSizeF() - kShrinkStep >= kSmallestPointSize) {
    font.setPointSizeF(font.pointSizeF() - kShrinkStep);
    Label2->setFont(font);
    Mem->setFont(font);
  }
  PlaceFromLeft(Label2, caption, bounds);
  QRect mem = Scaled(kMem);
  mem.moveLeft(std::max(mem.left(), Label2->geometry().right() + 1 + gap));
  PlaceFromLeft(Mem, mem, bounds);
}

// The two links share a row: each as wide as its text, the pair kept about its designed centre.
void TdlgAbout::PlaceLinks() {
  const QRect bounds = InnerRect(Bevel2);
  const QRect www = Scaled(kLwww);
  const QRect email = Scaled(kLEmail);
  const int gap = email.left() - (www.right() + 1);
  const auto total = [&] { return Lwww->sizeHint().width() + gap + LEmail->sizeHint().width(); };
  QFont font = Lwww->font();
  while (total() > bounds.width() && font.pointSizeF() - kShrinkStep >= kSmallestPointSize) {
    font.setPointSizeF(font.pointSizeF() - kShrinkStep);
    Lwww->setFont(font);
    LEmail->setFont(font);
  }
  const int centre = (www.left() + email.right() + 1) / 2;
  const int left = std::max(bounds.left(), centre - total() / 2);
  Lwww->setGeometry(left, www.top(), Lwww->sizeHint().width(), NeededHeight(Lwww, www));
  LEmail->setGeometry(Lwww->geometry().right() + 1 + gap, email.top(), LEmail->sizeHint().width(),
                      NeededHeight(LEmail, email));
}

void TdlgAbout::LwwwClick() { OpenLink(QStringLiteral("http://") + Lwww->text()); }

void TdlgAbout::LEmailClick() { OpenLink(QStringLiteral("mailto:") + LEmail->text()); }

// Esc would reject the dialog; here only the button, Enter and the close box end it.
void TdlgAbout::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

QRect TdlgAbout::Scaled(const QRect& design) const {
  return QRect(ScaledToScreen(design.left()), ScaledToScreen(design.top()),
               ScaledToScreen(design.width()), ScaledToScreen(design.height()));
}

// Inside a bevel's line, with one pixel to spare, so that no text touches the frame.
QRect TdlgAbout::InnerRect(const QFrame* bevel) const {
  const int inset = bevel->frameWidth() + 1;
  return bevel->geometry().adjusted(inset, inset, -inset, -inset);
}

void SetLinkOpener(std::function<void(const QUrl& url)> opener) {
  LinkOpener() = std::move(opener);
}

void ShowAboutDialog(QWidget* parent) {
  // A parent closed while the dialog runs takes the dialog with it; QPointer notices.
  QPointer<TdlgAbout> dialog = new TdlgAbout(parent);
  dialog->exec();
  delete dialog.data();
}

}  // namespace tirview::ui
