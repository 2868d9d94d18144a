#pragma once
// A scroll bar that is painted again only when a change of its value shows.

#include <QRect>
#include <QScrollBar>

namespace tirview::ui {

/// A QScrollBar that skips the repaint a change of its value asks for while the bar would look
/// the same: its handle on the same pixels, at an end or not as before. Over millions of lines a
/// page moves the handle by far less than a pixel, and every repaint of a bar costs as much as
/// a screenful of text.
class StillScrollBar : public QScrollBar {
 public:
  /// A bar of `orientation` in `parent`.
  explicit StillScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What of the bar's state shows, apart from its size, the style and the mouse.
  struct Look {
    QRect handle;
    bool at_minimum = false;
    bool at_maximum = false;
    bool operator==(const Look&) const = default;
  };
  Look CurrentLook() const;

  Look painted_;                 // the look the bar was last painted in whole with
  bool painted_valid_ = false;   // whether painted_ is what the screen shows
};

}  // namespace tirview::ui
