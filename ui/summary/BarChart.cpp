/*
 * Draws a row of labelled bars scaled to the highest value and reports a left click as the index
 * of the bar under it. SetBars keeps the values and their maximum; painting and hit-testing then
 * work from the same slot width and heights, so what is drawn and what is clicked agree. These
 * measures are taken from the current font at each call, not stored.
 */
#include "summary/BarChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "shared/WindowLook.h"

namespace tirview::ui {
namespace {

// The bars' room at 96 dpi, and the gap beside each figure.
constexpr int kBarsHeight = 110;
constexpr int kGap = 6;

}  // namespace

BarChart::BarChart(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The maximum is found afresh, so a set of smaller values fills the height again. The chart
// resizes itself because a scroll area with a non-resizable widget, such as the summary's strip,
// leaves the size to the widget.
void BarChart::SetBars(std::vector<Bar> bars) {
  bars_ = std::move(bars);
  highest_ = 0;
  for (const Bar& bar : bars_) highest_ = std::max(highest_, bar.value);
  updateGeometry();
  resize(sizeHint());
  update();
}

// Every slot as wide as the widest figure or label: the figures stay readable side by side.
int BarChart::SlotWidth() const {
  const QFontMetrics metrics = fontMetrics();
  // Starting from two digits keeps the slot width above zero even with no bars; BarAt divides by
  // it.
  int widest = metrics.horizontalAdvance(QStringLiteral("00"));
  for (const Bar& bar : bars_) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::number(bar.value)));
    widest = std::max(widest, metrics.horizontalAdvance(bar.label));
  }
  return widest + ScaledToScreen(kGap);
}

int BarChart::BarsTop() const { return fontMetrics().height() + 2; }

int BarChart::BarsHeight() const { return ScaledToScreen(kBarsHeight); }

QSize BarChart::sizeHint() const {
  const int count = std::max<int>(1, static_cast<int>(bars_.size()));
  return {count * SlotWidth(), BarsTop() + BarsHeight() + fontMetrics().height() + 4};
}

QRect BarChart::BarRect(int index) const {
  const int slot = SlotWidth();
  // With 110 pixels of room and a highest value of 400, a value of 3 gives 110 * 3 / 400 = 0 and
  // is raised to 2, while a value of 0 keeps no height.
  const std::int64_t value = bars_[static_cast<std::size_t>(index)].value;
  // A bar of any calls shows at least a line, so that it can be seen and clicked.
  const int height =
      highest_ == 0 ? 0
                    : std::max(value > 0 ? 2 : 0,
                               static_cast<int>(BarsHeight() * value / highest_));
  const int margin = std::max(1, slot / 6);
  return {index * slot + margin, BarsTop() + BarsHeight() - height, slot - 2 * margin, height};
}

QRect BarChart::FigureRect(int index) const {
  const QRect bar = BarRect(index);
  const int height = fontMetrics().height();
  // The highest bar still leaves room for its figure: with a font 15 pixels high BarsTop is 17, so
  // the figure starts at 17 - 15 - 1 = 1.
  return {index * SlotWidth(), bar.top() - height - 1, SlotWidth(), height};
}

int BarChart::BarAt(QPoint point) const {
  const int slot = SlotWidth();
  // A negative x has to go first: -5 / 30 is 0 in integers and would name the first bar. The whole
  // column counts, figure and label included, so even a bar without height can be clicked.
  if (point.x() < 0 || point.y() < 0 || point.y() >= height()) return -1;
  const int index = point.x() / slot;
  return index < static_cast<int>(bars_.size()) ? index : -1;
}

void BarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor bar_colour = palette().color(QPalette::Highlight);
  const int slot = SlotWidth();
  const int labels_top = BarsTop() + BarsHeight() + 2;
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const Bar& bar = bars_[static_cast<std::size_t>(i)];
    painter.fillRect(BarRect(i), bar_colour);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(FigureRect(i), Qt::AlignHCenter | Qt::AlignBottom, QString::number(bar.value));
    painter.drawText(QRect(i * slot, labels_top, slot, fontMetrics().height()), Qt::AlignHCenter,
                     bar.label);
  }
  painter.setPen(palette().color(QPalette::Mid));
  const int base = BarsTop() + BarsHeight();
  painter.drawLine(0, base, width(), base);
}

void BarChart::mousePressEvent(QMouseEvent* event) {
  const int index = BarAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index >= 0) emit barClicked(index);
  QWidget::mousePressEvent(event);
}

}  // namespace tirview::ui
