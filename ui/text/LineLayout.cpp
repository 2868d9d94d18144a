#include "text/LineLayout.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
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
  // The glyphs in the size the advance is measured in.
  if (fixed_pitch_) raw_ = QRawFont::fromFont(font);
}

// A character drawn alone, one column wide, in a script drawn left to right without joining
// or reordering: such characters side by side sit exactly a column apart. Asked of the font
// (and its fallbacks) once per character.
bool LineLayout::LearnOneColumn(char16_t c) const {
  if (one_column_.empty()) one_column_.assign(0x10000, 0);
  unsigned char& known = one_column_[c];
  if (known == 0) {
    const QChar ch(c);
    const QChar::Script script = ch.script();
    const bool simple_script = script == QChar::Script_Common || script == QChar::Script_Latin ||
                               script == QChar::Script_Cyrillic || script == QChar::Script_Greek ||
                               script == QChar::Script_Armenian || script == QChar::Script_Georgian;
    const bool ordinary = ch.isPrint() && !ch.isMark() && !ch.isSurrogate() &&
                          ch.category() != QChar::Other_Format && ch.direction() == QChar::DirL;
    const bool one = simple_script && ordinary &&
                     QFontMetricsF(font_).horizontalAdvance(QString(ch)) == advance_;
    known = one ? 1 : 2;
  }
  return known == 1;
}

namespace {

// Every so many columns of a long line with tabs, the cells before it are kept.
constexpr qsizetype kStride = 256;
// Lines from this long on are measured once per key, not per question.
constexpr qsizetype kLongLine = 1024;

std::int64_t CellsAfter(std::int64_t cells, QChar c) {
  return c == u'\t' ? (cells / kTabColumns + 1) * kTabColumns : cells + 1;
}

}  // namespace

// One pass over the line, a stride at a time; the characters' widths come from a table, so
// a long line costs little more than reading it.
std::shared_ptr<const LineLayout::Cells> LineLayout::Measure(QStringView line) const {
  if (!fixed_pitch_) return nullptr;
  auto cells = std::make_shared<Cells>();
  cells->checkpoints.reserve(static_cast<std::size_t>(line.size() / kStride + 1));
  const char16_t* data = line.utf16();
  std::int64_t count = 0;
  bool tabs = false;
  for (qsizetype stride = 0; stride < line.size(); stride += kStride) {
    cells->checkpoints.push_back(count);
    const qsizetype end = std::min(line.size(), stride + kStride);
    for (qsizetype k = stride; k < end; ++k) {
      const char16_t c = data[k];
      if (c == u'\t') {
        tabs = true;
        count = CellsAfter(count, QChar(c));
        continue;
      }
      if (!IsOneColumn(c)) return nullptr;
      ++count;
    }
  }
  cells->has_tabs = tabs;
  if (!tabs) cells->checkpoints = {};
  return cells;
}

std::shared_ptr<const LineLayout::Cells> LineLayout::CellsOf(QStringView line, LineKey key) const {
  if (line.size() < kLongLine || key.line < 0) return Measure(line);
  for (const Measured& m : measured_)
    if (m.key == key) return m.cells;
  Measured& slot = measured_[next_measured_];
  next_measured_ = (next_measured_ + 1) % measured_.size();
  slot = {key, Measure(line)};
  return slot.cells;
}

std::int64_t LineLayout::CellsBefore(QStringView line, const Cells& cells, qsizetype column) const {
  if (!cells.has_tabs) return column;
  const auto stride =
      std::min(static_cast<std::size_t>(column / kStride), cells.checkpoints.size() - 1);
  const qsizetype from = static_cast<qsizetype>(stride) * kStride;
  std::int64_t count = cells.checkpoints[stride];
  for (qsizetype k = from; k < column; ++k) count = CellsAfter(count, line[k]);
  return count;
}

double LineLayout::XOf(QStringView line, qsizetype column, LineKey key) const {
  column = std::clamp<qsizetype>(column, 0, line.size());
  if (const auto cells = CellsOf(line, key))
    return static_cast<double>(CellsBefore(line, *cells, column)) * advance_;
  QTextLayout layout(line.toString(), font_);
  LayOut(layout, advance_);
  return layout.lineAt(0).cursorToX(static_cast<int>(column));
}

// The caret place nearest to `x`: a tab's far side is nearer once `x` passes its middle.
qsizetype LineLayout::ColumnAtCells(QStringView line, const Cells& cells, double x) const {
  const double target = x / advance_;
  if (!cells.has_tabs)
    return std::clamp<qsizetype>(static_cast<qsizetype>(std::lround(target)), 0, line.size());
  const auto& points = cells.checkpoints;
  const auto after = std::upper_bound(points.begin(), points.end(),
                                      static_cast<std::int64_t>(std::max(0.0, target)));
  const auto stride = std::max<std::ptrdiff_t>(0, (after - points.begin()) - 1);
  std::int64_t count = points.empty() ? 0 : points[static_cast<std::size_t>(stride)];
  for (qsizetype k = stride * kStride; k < line.size(); ++k) {
    const std::int64_t next = CellsAfter(count, line[k]);
    if (target < (static_cast<double>(count) + static_cast<double>(next)) / 2) return k;
    count = next;
  }
  return line.size();
}

qsizetype LineLayout::ColumnAt(QStringView line, double x, LineKey key) const {
  if (const auto cells = CellsOf(line, key)) return ColumnAtCells(line, *cells, x);
  QTextLayout layout(line.toString(), font_);
  LayOut(layout, advance_);
  return layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

void LineLayout::Draw(QPainter& painter, double left, double top, QStringView line,
                      const LineMarks& marks, const QPalette& palette, double clip_left,
                      double clip_right, LineKey key) const {
  painter.setFont(font_);
  if (const auto cells = CellsOf(line, key)) {
    DrawCells(painter, left, top, line, *cells, marks, palette, clip_left, clip_right);
  } else {
    DrawLaidOut(painter, left, top, line, marks, palette);
  }
}

// Only the columns in sight are drawn, a run between tabs at a time: a line may be far longer
// than the window is wide.
void LineLayout::DrawCells(QPainter& painter, double left, double top, QStringView line,
                           const Cells& cells, const LineMarks& marks, const QPalette& palette,
                           double clip_left, double clip_right) const {
  const qsizetype n = line.size();
  const qsizetype first =
      std::clamp<qsizetype>(ColumnAtCells(line, cells, clip_left - left) - 1, 0, n);
  const qsizetype last =
      std::clamp<qsizetype>(ColumnAtCells(line, cells, clip_right - left) + 2, 0, n);
  const double baseline = top + ascent_;
  const auto x_of = [&](std::int64_t count) {
    return left + static_cast<double>(count) * advance_;
  };
  const qsizetype cuts[] = {first, std::clamp(marks.selection_begin, first, last),
                            std::clamp(marks.selection_end, first, last), last};
  std::int64_t count = CellsBefore(line, cells, first);
  for (int part = 0; part < 3; ++part) {
    const qsizetype b = cuts[part];
    const qsizetype e = std::max(b, cuts[part + 1]);
    if (b == e) continue;
    const bool selected = part == 1;
    if (selected) {
      std::int64_t end = count;
      for (qsizetype k = b; k < e; ++k) end = CellsAfter(end, line[k]);
      painter.fillRect(
          QRectF(x_of(count), top, static_cast<double>(end - count) * advance_, line_height_),
          palette.brush(QPalette::Highlight));
    }
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    count = DrawRuns(painter, line, b, e, count, left, baseline);
  }
  if (marks.break_selected)
    painter.fillRect(QRectF(x_of(CellsBefore(line, cells, n)), top, advance_, line_height_),
                     palette.brush(QPalette::Highlight));
  if (marks.preedit_end > marks.preedit_begin) {
    painter.setPen(palette.color(QPalette::Text));
    const double y = baseline + 1.5;
    painter.drawLine(QPointF(x_of(CellsBefore(line, cells, marks.preedit_begin)), y),
                     QPointF(x_of(CellsBefore(line, cells, marks.preedit_end)), y));
  }
}

// Characters one column wide sit exactly a column apart, so their glyphs are placed by count:
// the pixels are those QPainter::drawText gives the runs between tabs, without shaping every
// run of every line painted. A character the font has no glyph for (a fallback font draws it)
// sends the runs through drawText. Returns the cells before `end`.
std::int64_t LineLayout::DrawRuns(QPainter& painter, QStringView line, qsizetype begin,
                                  qsizetype end, std::int64_t count, double left,
                                  double baseline) const {
  if (!PlaceGlyphs(line.mid(begin, end - begin), count, left, baseline))
    return DrawRunsAsText(painter, line.mid(begin, end - begin), count, left, baseline);
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setRawData(glyphs_.data(), positions_.data(), static_cast<int>(positions_.size()));
  if (!positions_.empty()) painter.drawGlyphRun(QPointF(0, 0), run);
  return count;
}

// The glyphs of the characters of `text` other than tabs into glyphs_, their origins into
// positions_, and `count` past `text`; false when the font lacks a glyph.
bool LineLayout::PlaceGlyphs(QStringView text, std::int64_t& count, double left,
                             double baseline) const {
  const int n = static_cast<int>(text.size());
  glyphs_.resize(static_cast<std::size_t>(n));
  positions_.clear();
  int found = n;
  if (!raw_.isValid() ||
      !raw_.glyphIndexesForChars(reinterpret_cast<const QChar*>(text.utf16()), n,
                                 glyphs_.data(), &found) ||
      found != n)
    return false;
  std::int64_t cells = count;
  for (int k = 0; k < n; ++k) {
    if (text[k] == u'\t') {
      cells = CellsAfter(cells, text[k]);
      continue;
    }
    const quint32 glyph = glyphs_[static_cast<std::size_t>(k)];
    if (glyph == 0) return false;
    glyphs_[positions_.size()] = glyph;
    positions_.emplace_back(left + static_cast<double>(cells) * advance_, baseline);
    ++cells;
  }
  glyphs_.resize(positions_.size());
  count = cells;
  return true;
}

// Each run between tabs of `text` drawn as text where it begins; returns the cells past `text`.
std::int64_t LineLayout::DrawRunsAsText(QPainter& painter, QStringView text, std::int64_t count,
                                        double left, double baseline) const {
  qsizetype run_begin = 0;
  std::int64_t run_start = count;
  const auto draw = [&](qsizetype to) {
    if (to > run_begin)
      painter.drawText(QPointF(left + static_cast<double>(run_start) * advance_, baseline),
                       text.mid(run_begin, to - run_begin).toString());
  };
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (text[k] != u'\t') {
      ++count;
      continue;
    }
    draw(k);
    count = CellsAfter(count, text[k]);
    run_begin = k + 1;
    run_start = count;
  }
  draw(text.size());
  return count;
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
