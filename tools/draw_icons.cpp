// Draws the viewer's images into a folder: each command's picture at 16 x 16 ("open.png") and at
// twice that for screens of double density ("open@2x.png"), and the program's own icon at every
// size the desktop asks for ("tirview-16.png" to "tirview-256.png").
//
// Each picture is drawn on a grid of 16 x 16 units, outlines on the middle of a unit, so the small
// size stays crisp and the large ones are the same picture with finer curves.
//
//   draw_icons ui/icons      (then rebuild; the images are compiled into the viewer)
//   convert ui/icons/tirview-{16,24,32,48,64,256}.png app/tirview.ico      (the Windows icon)
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

QPen Outline(const QColor& colour, double width = 1.0) {
  QPen pen(colour, width);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

void Sheet(QPainter& p, const QRectF& rect) {
  p.setPen(Outline(QColor(86, 96, 110)));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(rect);
}

void TextLines(QPainter& p, double left, double right, std::initializer_list<double> rows,
               const QColor& colour) {
  p.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::FlatCap));
  for (const double y : rows) p.drawLine(QPointF(left, y), QPointF(right, y));
}

void Open(QPainter& p) {
  const QColor edge(138, 102, 24);
  p.setPen(Outline(edge));
  p.setBrush(QColor(226, 180, 72));
  p.drawPolygon(QPolygonF({{0.5, 2.5}, {5.5, 2.5}, {7.5, 4.5}, {13.5, 4.5}, {13.5, 13.5},
                           {0.5, 13.5}}));
  p.setBrush(QColor(250, 218, 120));
  p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {0.5, 13.5}}));
}

void Save(QPainter& p) {
  p.setPen(Outline(QColor(26, 52, 102)));
  p.setBrush(QColor(48, 92, 170));
  p.drawPolygon(QPolygonF({{1.5, 1.5}, {13.5, 1.5}, {14.5, 2.5}, {14.5, 14.5}, {1.5, 14.5}}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(QRectF(4, 2, 8, 5));
  TextLines(p, 5, 11, {3.5, 5.5}, QColor(150, 170, 205));
  p.setBrush(QColor(196, 200, 208));
  p.drawRect(QRectF(4, 10, 8, 4.5));
  p.setBrush(QColor(48, 92, 170));
  p.drawRect(QRectF(9, 11, 2, 2.5));
}

void Stop(QPainter& p) {
  p.setPen(Outline(QColor(140, 20, 24)));
  p.setBrush(QColor(214, 38, 43));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(QRectF(4, 7, 8, 2));
}

void Exit(QPainter& p) {
  p.setPen(Outline(QColor(94, 61, 30)));
  p.setBrush(QColor(156, 108, 62));
  p.drawRect(QRectF(1.5, 1.5, 7, 13));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(242, 206, 96));
  p.drawEllipse(QPointF(7, 8.5), 0.8, 0.8);
  p.setPen(Outline(QColor(24, 98, 35)));
  p.setBrush(QColor(46, 160, 58));
  p.drawPolygon(QPolygonF({{6.5, 6.5}, {10.5, 6.5}, {10.5, 3.5}, {15.5, 8}, {10.5, 12.5},
                           {10.5, 9.5}, {6.5, 9.5}}));
}

void Cut(QPainter& p) {
  p.setPen(QPen(QColor(96, 100, 108), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4.5, 1.5), QPointF(10.2, 10.2));
  p.drawLine(QPointF(11.5, 1.5), QPointF(5.8, 10.2));
  p.setPen(QPen(QColor(40, 44, 52), 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(4.8, 12.2), 2.3, 2.3);
  p.drawEllipse(QPointF(11.2, 12.2), 2.3, 2.3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 44, 52));
  p.drawEllipse(QPointF(8, 6.6), 0.8, 0.8);
}

void Copy(QPainter& p) {
  Sheet(p, QRectF(1.5, 1.5, 8, 10));
  TextLines(p, 3, 8, {4.5, 6.5, 8.5}, QColor(120, 140, 200));
  Sheet(p, QRectF(6.5, 4.5, 8, 10));
  TextLines(p, 8, 13, {7.5, 9.5, 11.5}, QColor(120, 140, 200));
}

void Paste(QPainter& p) {
  p.setPen(Outline(QColor(94, 61, 30)));
  p.setBrush(QColor(156, 108, 62));
  p.drawRect(QRectF(1.5, 2.5, 10, 12));
  p.setPen(Outline(QColor(70, 72, 78)));
  p.setBrush(QColor(168, 170, 176));
  p.drawRect(QRectF(3.5, 0.5, 6, 3));
  Sheet(p, QRectF(6.5, 5.5, 8, 10));
  TextLines(p, 8, 13, {8.5, 10.5, 12.5}, QColor(120, 140, 200));
}

void Undo(QPainter& p) {
  const QColor blue(40, 104, 206);
  QPainterPath arc;
  const QRectF circle(4, 4, 9, 9);
  arc.arcMoveTo(circle, 180);
  arc.arcTo(circle, 180, -230);
  p.setPen(QPen(blue, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(blue);
  p.drawPolygon(QPolygonF({{0.5, 7.5}, {7.5, 7.5}, {4, 12}}));
}

void Delete(QPainter& p) {
  for (const auto& [colour, width] :
       {std::pair{QColor(150, 18, 22), 3.6}, std::pair{QColor(226, 44, 48), 2.2}}) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
  }
}

// The program's own: a page of call records, three lines of figures and a red one.
// From 48 pixels on, the page's edge keeps to two or three pixels instead of growing with it.
void Program(QPainter& p) {
  const int pixels = p.device()->width();
  p.setPen(Outline(QColor(86, 102, 134), pixels <= 32 ? 1.0 : pixels <= 48 ? 2.0 / 3 : 0.5));
  p.setBrush(QColor(244, 244, 238));
  p.drawRect(QRectF(2.5, 1.5, 11, 13));
  TextLines(p, 4.5, 11.5, {4.5, 6.5, 8.5}, QColor(56, 96, 176));
  TextLines(p, 4.5, 8.5, {11.5}, QColor(214, 38, 43));
}

bool Write(const QString& path, int pixels, const Draw& draw) {
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(pixels / 16.0, pixels / 16.0);
  draw(painter);
  painter.end();
  if (image.save(path)) return true;
  std::fprintf(stderr, "draw_icons: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icons FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::vector<std::pair<const char*, Draw>> commands = {
      {"open", Open}, {"save", Save},   {"stop", Stop},   {"exit", Exit},    {"cut", Cut},
      {"copy", Copy}, {"paste", Paste}, {"undo", Undo}, {"delete", Delete},
  };
  bool ok = true;
  for (const auto& [name, draw] : commands) {
    ok = Write(QStringLiteral("%1/%2.png").arg(folder, QLatin1String(name)), 16, draw) && ok;
    ok = Write(QStringLiteral("%1/%2@2x.png").arg(folder, QLatin1String(name)), 32, draw) && ok;
  }
  for (const int size : {16, 24, 32, 48, 64, 96, 128, 256})
    ok = Write(QStringLiteral("%1/tirview-%2.png").arg(folder).arg(size), size, Program) && ok;
  return ok ? 0 : 1;
}
