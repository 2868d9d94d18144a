#pragma once
// A bar chart drawn in the window: one bar a value, its figure above it and its label below.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace tirview::ui {

/// Bars side by side, each as wide as its figure or its label needs; a click on one tells it.
class BarChart : public QWidget {
  Q_OBJECT

 public:
  /// One bar: the label under it and its value (not negative).
  struct Bar {
    QString label;
    std::int64_t value = 0;
  };

  /// A chart with no bars.
  explicit BarChart(QWidget* parent = nullptr);
  /// Shows `bars`, the highest as tall as the chart allows.
  void SetBars(std::vector<Bar> bars);
  /// The bars shown.
  const std::vector<Bar>& Bars() const { return bars_; }
  /// Where bar `index` is drawn, and where its figure is.
  QRect BarRect(int index) const;
  QRect FigureRect(int index) const;
  /// The bar under `point`, or -1.
  int BarAt(QPoint point) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  /// Bar `index` was clicked.
  void barClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int SlotWidth() const;
  int BarsTop() const;
  int BarsHeight() const;

  std::vector<Bar> bars_;
  std::int64_t highest_ = 0;
};

}  // namespace tirview::ui
