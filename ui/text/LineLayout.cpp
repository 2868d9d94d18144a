#include "text/LineLayout.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tirview::ui {
namespace {

constexpr int kTabColumns = 8;

// Far wider than any line a person scrolls through, and still inside QTextLayout's fixed-point
// range; lines are never wrapped anyway.
constexpr double kUnboundedWidth = 1e7;

// Lays `text` out as one unwrapped line at the origin.
void LayOut(QTextLayout& layout, double advance) {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(kTabColumns * advance);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(kUnboundedWidth);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
}

QTextCharFormat SelectedFormat(const QPalette& palette) {
  QTextCharFormat format;
  format.setBackground(palette.brush(QPalette::Highlight));
  format.setForeground(palette.brush(QPalette::HighlightedText));
  return format;
}

QTextCharFormat PreeditFormat() {
  QTextCharFormat format;
  format.setFontUnderline(true);
  return format;
}

}  // namespace

LineLayout::LineLayout(const QFont& font) : font_(font) {
  const QFontMetricsF metrics(font);
  advance_ = metrics.horizontalAdvance(QLatin1Char('x'));
  const QFontMetrics whole(font);
  line_height_ = std::max(1, whole.height());
  ascent_ = whole.ascent();
  // A family that only claims to be fixed-pitch would put the columns of the shortcut wrong.
  fixed_pitch_ = QFontInfo(font).fixedPitch() &&
                 metrics.horizontalAdvance(QLatin1Char('i')) == advance_ &&
                 metrics.horizontalAdvance(QLatin1Char('W')) == advance_;
}

bool LineLayout::IsPlain(QStringView line) const {
  if (!fixed_pitch_) return false;
  return std::all_of(line.begin(), line.end(),
                     [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

double LineLayout::XOf(QStringView line, qsizetype column) const {
  column = std::clamp<qsizetype>(column, 0, line.size());
  if (IsPlain(line)) return static_cast<double>(column) * advance_;
  QTextLayout layout(line.toString(), font_);
  LayOut(layout, advance_);
  return layout.lineAt(0).cursorToX(static_cast<int>(column));
}

qsizetype LineLayout::ColumnAt(QStringView line, double x) const {
  if (IsPlain(line))
    return std::clamp<qsizetype>(static_cast<qsizetype>(std::lround(x / advance_)), 0, line.size());
  QTextLayout layout(line.toString(), font_);
  LayOut(layout, advance_);
  return layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

void LineLayout::Draw(QPainter& painter, double left, double top, QStringView line,
                      const LineMarks& marks, const QPalette& palette, double clip_left,
                      double clip_right) const {
  painter.setFont(font_);
  if (IsPlain(line)) {
    DrawPlain(painter, left, top, line, marks, palette, clip_left, clip_right);
  } else {
    DrawLaidOut(painter, left, top, line, marks, palette);
  }
}

void LineLayout::DrawPlain(QPainter& painter, double left, double top, QStringView line,
                           const LineMarks& marks, const QPalette& palette, double clip_left,
                           double clip_right) const {
  const qsizetype n = line.size();
  // Only the columns in sight are drawn: a line may be far longer than the window is wide.
  const qsizetype first =
      std::clamp<qsizetype>(static_cast<qsizetype>((clip_left - left) / advance_) - 1, 0, n);
  const qsizetype last =
      std::clamp<qsizetype>(static_cast<qsizetype>((clip_right - left) / advance_) + 2, 0, n);
  const double baseline = top + ascent_;
  const qsizetype cuts[] = {first, std::clamp(marks.selection_begin, first, last),
                            std::clamp(marks.selection_end, first, last), last};
  for (int part = 0; part < 3; ++part) {
    const qsizetype b = cuts[part];
    const qsizetype e = std::max(b, cuts[part + 1]);
    if (b == e) continue;
    const double x = left + static_cast<double>(b) * advance_;
    const bool selected = part == 1;
    if (selected)
      painter.fillRect(QRectF(x, top, static_cast<double>(e - b) * advance_, line_height_),
                       palette.brush(QPalette::Highlight));
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(QPointF(x, baseline), line.mid(b, e - b).toString());
  }
  if (marks.break_selected)
    painter.fillRect(QRectF(left + static_cast<double>(n) * advance_, top, advance_, line_height_),
                     palette.brush(QPalette::Highlight));
  if (marks.preedit_end > marks.preedit_begin) {
    painter.setPen(palette.color(QPalette::Text));
    const double y = baseline + 1.5;
    painter.drawLine(QPointF(left + static_cast<double>(marks.preedit_begin) * advance_, y),
                     QPointF(left + static_cast<double>(marks.preedit_end) * advance_, y));
  }
}

void LineLayout::DrawLaidOut(QPainter& painter, double left, double top, QStringView line,
                             const LineMarks& marks, const QPalette& palette) const {
  QTextLayout layout(line.toString(), font_);
  LayOut(layout, advance_);
  const QTextLine laid = layout.lineAt(0);
  QList<QTextLayout::FormatRange> formats;
  if (marks.selection_end > marks.selection_begin)
    formats.append({static_cast<int>(marks.selection_begin),
                    static_cast<int>(marks.selection_end - marks.selection_begin),
                    SelectedFormat(palette)});
  if (marks.preedit_end > marks.preedit_begin)
    formats.append({static_cast<int>(marks.preedit_begin),
                    static_cast<int>(marks.preedit_end - marks.preedit_begin), PreeditFormat()});
  // Baselines line up with the plain lines even where a fallback font is taller.
  const QPointF origin(left, top + ascent_ - laid.ascent());
  painter.setPen(palette.color(QPalette::Text));
  layout.draw(&painter, origin, formats);
  if (marks.break_selected)
    painter.fillRect(QRectF(left + laid.naturalTextWidth(), top, advance_, line_height_),
                     palette.brush(QPalette::Highlight));
}

}  // namespace tirview::ui
