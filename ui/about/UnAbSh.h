#pragma once
// The About dialog: the program's name and version, the system, the memory and the maker's links.

#include <QDialog>
#include <QRect>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QUrl;

namespace tirview::ui {

class LinkLabel;

/// The About dialog `dlgAbout`; its button, Enter and the close box end it, Esc does not.
class TdlgAbout : public QDialog {
  Q_OBJECT

 public:
  /// Builds the dialog with its texts filled in, centred on the desktop.
  explicit TdlgAbout(QWidget* parent = nullptr);

 protected:
  /// Swallows Esc; every other key reaches the dialog as usual.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void FormCreate();
  void ShowSystemInfo();
  void DescribeWindowsVersion();
  void PlaceControls();
  void PlaceMemoryRow(const QRect& bounds);
  void PlaceLinks();
  void CentreOnDesktop();
  void LwwwClick();
  void LEmailClick();
  QRect Scaled(const QRect& design) const;
  QRect InnerRect(const QFrame* bevel) const;

  QFrame* Bevel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* OS = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Mem = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* LName = nullptr;
  QLabel* Label3 = nullptr;
  LinkLabel* Lwww = nullptr;
  LinkLabel* LEmail = nullptr;
  QPushButton* BitBtn1 = nullptr;
};

/// Replaces how the dialog's links are opened (tests capture them); an empty function restores
/// the desktop's default handler.
void SetLinkOpener(std::function<void(const QUrl& url)> opener);

/// Creates an About dialog over `parent`, shows it modally and frees it once it is closed.
void ShowAboutDialog(QWidget* parent);

}  // namespace tirview::ui
