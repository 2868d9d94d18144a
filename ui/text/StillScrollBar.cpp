#include "text/StillScrollBar.h"

#include <QPaintEvent>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>

namespace tirview::ui {

StillScrollBar::StillScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

StillScrollBar::Look StillScrollBar::CurrentLook() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
          sliderPosition() <= minimum(), sliderPosition() >= maximum()};
}

// Only a value change is skipped, and only when the screen shows the bar in whole as it would
// be painted now (a repaint already asked for paints the new value anyway). A style that
// flashes transient bars on a change is left to do so.
void StillScrollBar::sliderChange(SliderChange change) {
  if (change == SliderValueChange && painted_valid_ && isVisible() &&
      !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) &&
      CurrentLook() == painted_)
    return;
  QScrollBar::sliderChange(change);
}

// A paint of part of the bar leaves the rest as it was, of whatever look: then no look is
// known to be on the screen until the next whole paint.
void StillScrollBar::paintEvent(QPaintEvent* event) {
  painted_valid_ = (QRegion(rect()) - event->region()).isEmpty();
  if (painted_valid_) painted_ = CurrentLook();
  QScrollBar::paintEvent(event);
}

}  // namespace tirview::ui
