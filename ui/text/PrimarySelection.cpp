/*
 * Hands the clipboard an object holding a function instead of text, so the text is built when a
 * reader asks and not when the selection changes.
 */
#include "text/PrimarySelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

namespace tirview::ui {
namespace {

const QString kPlainText = QStringLiteral("text/plain");

class LazyTextData final : public QMimeData {
 public:
  explicit LazyTextData(std::function<QString()> text) : text_(std::move(text)) {}

  QStringList formats() const override { return {kPlainText}; }
  bool hasFormat(const QString& type) const override { return type == kPlainText; }

 protected:
  // Runs the function afresh on each request and keeps no result, so whatever it captured must
  // stay valid while the clipboard holds this object.
  QVariant retrieveData(const QString& type, QMetaType) const override {
    return type == kPlainText ? QVariant(text_()) : QVariant();
  }

 private:
  std::function<QString()> text_;
};

class SystemPrimarySelection final : public PrimarySelection {
 public:
  bool Supported() const override { return QGuiApplication::clipboard()->supportsSelection(); }
  bool Owned() const override { return QGuiApplication::clipboard()->ownsSelection(); }
  void Offer(std::function<QString()> text) override {
    if (!Supported()) return;
    QGuiApplication::clipboard()->setMimeData(MakeLazyTextData(std::move(text)),
                                              QClipboard::Selection);
  }
  // Empty where there is no primary selection; while this program owns it, reading calls the
  // offered function.
  QString Text() const override {
    return Supported() ? QGuiApplication::clipboard()->text(QClipboard::Selection) : QString();
  }
};

}  // namespace

std::unique_ptr<PrimarySelection> MakeSystemPrimarySelection() {
  return std::make_unique<SystemPrimarySelection>();
}

// The caller owns the result until setMimeData passes it to the clipboard, which deletes it once
// other data replaces it.
QMimeData* MakeLazyTextData(std::function<QString()> text) {
  return new LazyTextData(std::move(text));
}

}  // namespace tirview::ui
