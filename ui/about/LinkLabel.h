#pragma once
// A label that acts as a link: blue text, a hand cursor and a click signal.

#include <QLabel>

namespace tirview::ui {

/// A label that reports a left click (press and release on it) through `clicked`.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  /// A blue link label with a hand cursor and the links' font.
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  /// The label was clicked with the left button.
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace tirview::ui
