#include "placement/FormPlacement.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>

#include "placement/PlacementStore.h"

namespace tirview::ui {
namespace {

const QString kFormVersion = QStringLiteral("FormVersion");
const QString kFlags = QStringLiteral("Flags");
const QString kShowCmd = QStringLiteral("ShowCmd");
const QString kPixelsPerInch = QStringLiteral("PixelsPerInch");
const QString kMinMaxPos = QStringLiteral("MinMaxPos");
const QString kNormPos = QStringLiteral("NormPos");
const QString kVisible = QStringLiteral("Visible");

QString Four(int a, int b, int c, int d) {
  return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// Decimal text only; anything else, a number beyond int included, is unreadable.
std::optional<int> Number(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

int NumberOr(PlacementStore& store, const QString& name, int fallback) {
  const std::optional<QString> text = store.ReadString(name);
  return text ? Number(*text).value_or(fallback) : fallback;
}

// The qualified value wins; the plain one serves when it is missing. An empty value counts as
// missing, so a blanked entry does not make a position "present".
std::optional<QString> Position(PlacementStore& store, const QString& name, QSize primary) {
  for (const QString& key : {QualifiedName(name, primary), name}) {
    std::optional<QString> text = store.ReadString(key);
    if (text && !text->trimmed().isEmpty()) return text;
  }
  return std::nullopt;
}

// Words split at spaces and commas; each missing or unreadable one takes its fallback.
std::array<int, 4> FourNumbers(const std::optional<QString>& text, std::array<int, 4> fallback) {
  if (!text) return fallback;
  QString spaced = *text;
  spaced.replace(u',', u' ');
  const QStringList words = spaced.split(u' ', Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < 4 && i < words.size(); ++i)
    fallback[i] = Number(words[i]).value_or(fallback[i]);
  return fallback;
}

std::int64_t Overlap(const Edges& r, const QRect& screen) {
  const std::int64_t w =
      std::min<std::int64_t>(r.right, screen.x() + std::int64_t{screen.width()}) -
      std::max<std::int64_t>(r.left, screen.x());
  const std::int64_t h =
      std::min<std::int64_t>(r.bottom, screen.y() + std::int64_t{screen.height()}) -
      std::max<std::int64_t>(r.top, screen.y());
  return (w > 0 && h > 0) ? w * h : 0;
}

// A quarter of each side on a screen's usable area is enough to see, reach and move the
// window; less (a corner of 62 x 28 pixels) and it is as good as lost.
bool ShowsUsablePart(const QRect& frame, const QRect& area) {
  const QRect shown = frame.intersected(area);
  return 4 * std::int64_t{shown.width()} >= frame.width() &&
         4 * std::int64_t{shown.height()} >= frame.height();
}

// One dimension of the fit: a span longer than the area's becomes the area's span.
void FitSpan(std::int64_t& start, std::int64_t& length, int area_start, int area_length) {
  if (length <= area_length) return;
  length = area_length;
  start = area_start;
}

}  // namespace

Edges EdgesOf(const QRect& rect) {
  return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

ShowState ShowStateOf(int show_cmd) {
  switch (show_cmd) {
    case 2:
    case 6:
    case 7:
      return ShowState::Minimized;
    case 3:
      return ShowState::Maximized;
    default:
      return ShowState::Normal;
  }
}

QString QualifiedName(const QString& name, QSize primary) {
  return QStringLiteral("%1(%2x%3)").arg(name).arg(primary.width()).arg(primary.height());
}

void WritePlacement(PlacementStore& store, const FormPlacement& placement, QSize primary,
                    bool visible) {
  const QPoint mn = placement.min_pos;
  const QPoint mx = placement.max_pos;
  const Edges& n = placement.normal;
  const QString min_max = Four(mn.x(), mn.y(), mx.x(), mx.y());
  const QString normal = Four(n.left, n.top, n.right, n.bottom);
  store.WriteString(kFormVersion, QStringLiteral("0"));
  store.WriteString(kFlags, QString::number(placement.flags));
  store.WriteString(kShowCmd, QString::number(placement.show_cmd));
  store.WriteString(kPixelsPerInch, QString::number(placement.pixels_per_inch));
  store.WriteString(QualifiedName(kMinMaxPos, primary), min_max);
  store.WriteString(kMinMaxPos, min_max);
  store.WriteString(QualifiedName(kNormPos, primary), normal);
  store.WriteString(kNormPos, normal);
  store.WriteString(kVisible, visible ? QStringLiteral("1") : QStringLiteral("0"));
  store.Commit();
}

std::optional<FormPlacement> ReadPlacement(PlacementStore& store, QSize primary,
                                           int pixels_per_inch, const Edges& current) {
  if (NumberOr(store, kFormVersion, 0) < 0) return std::nullopt;
  FormPlacement p;
  p.flags = NumberOr(store, kFlags, 0);
  p.show_cmd = NumberOr(store, kShowCmd, kShowNormal);
  p.pixels_per_inch = NumberOr(store, kPixelsPerInch, pixels_per_inch);
  if (p.pixels_per_inch != pixels_per_inch) return std::nullopt;
  const std::optional<QString> min_max = Position(store, kMinMaxPos, primary);
  const std::optional<QString> normal = Position(store, kNormPos, primary);
  if (!min_max && !normal) return std::nullopt;
  const auto mm = FourNumbers(min_max, {0, 0, 0, 0});
  const auto nn = FourNumbers(normal, {current.left, current.top, current.right, current.bottom});
  p.min_pos = QPoint(mm[0], mm[1]);
  p.max_pos = QPoint(mm[2], mm[3]);
  p.normal = {nn[0], nn[1], nn[2], nn[3]};
  if (p.normal.left >= p.normal.right) return std::nullopt;
  return p;
}

std::optional<QRect> FitToScreens(const Edges& stored, const QList<ScreenArea>& screens) {
  // A window put where no screen shows it could never be reached again, and one with no
  // height has no place at all: both are left to the window's own placement.
  if (stored.bottom <= stored.top || stored.right <= stored.left) return std::nullopt;
  const ScreenArea* best = nullptr;
  std::int64_t best_overlap = 0;
  for (const ScreenArea& screen : screens) {
    const std::int64_t overlap = Overlap(stored, screen.geometry);
    if (overlap > best_overlap) {
      best = &screen;
      best_overlap = overlap;
    }
  }
  if (!best) return std::nullopt;
  std::int64_t left = stored.left;
  std::int64_t top = stored.top;
  std::int64_t width = std::int64_t{stored.right} - stored.left;
  std::int64_t height = std::int64_t{stored.bottom} - stored.top;
  // A window larger than its screen (saved on a bigger one) is cut to the usable area.
  const QRect& area = best->available;
  FitSpan(left, width, area.x(), area.width());
  FitSpan(top, height, area.y(), area.height());
  const QRect frame(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                    static_cast<int>(height));
  // Mostly off the screen, the window keeps its size and comes back to the middle of it.
  return ShowsUsablePart(frame, area) ? frame : CentredFrame(frame.size(), area);
}

QRect CentredFrame(QSize size, const QRect& available) {
  // A window wider or taller than the screen could not be reached by its title bar or its
  // edges; it gets the screen's span instead, as a stored one does.
  const QSize fit = size.boundedTo(available.size());
  // An odd difference puts the extra pixel on the right and at the bottom.
  return QRect(available.topLeft() + QPoint((available.width() - fit.width()) / 2,
                                            (available.height() - fit.height()) / 2),
               fit);
}

}  // namespace tirview::ui
