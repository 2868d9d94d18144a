#include "about/LinkLabel.h"

#include <QMouseEvent>
#include <QPalette>

#include "shared/WindowLook.h"

namespace tirview::ui {
namespace {

// Links are set in Microsoft Sans Serif at 8 points; its look-alikes stand in where it is missing.
QFont LinkFont() {
  QFont font;
  font.setFamilies({"Microsoft Sans Serif", "MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
  font.setPointSizeF(8);
  return font;
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setFont(LinkFont());
  setCursor(Qt::PointingHandCursor);
  // Blue where it reads on the dialog's background; on a dark one the theme's link colour,
  // lightened until the thin strokes of its small font still read.
  constexpr double kSmallTextContrast = 7.0;
  QPalette colours = palette();
  const QColor blue(0, 0, 255);
  const QColor background = colours.color(QPalette::Window);
  colours.setColor(QPalette::WindowText,
                   ContrastRatio(background, blue) >= kSmallTextContrast
                       ? blue
                       : ReadableOn(background, colours.color(QPalette::Link), kSmallTextContrast));
  setPalette(colours);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

// A click counts only when the button comes up over the label, so dragging away cancels it.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

}  // namespace tirview::ui
