#pragma once
// Where the characters of one line of the text area lie, and drawing that line.

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QPalette;

namespace tirview::ui {

/// What to draw of one line besides its text.
struct LineMarks {
  qsizetype selection_begin = 0;  ///< selected columns [begin, end); empty when equal
  qsizetype selection_end = 0;
  bool break_selected = false;  ///< the line break after the line is selected too
  qsizetype preedit_begin = 0;  ///< columns of text being composed by an input method
  qsizetype preedit_end = 0;
};

/// Which text a line is, so a long one is measured once: the document's revision and the
/// line's number. The default tells nothing, and the line is measured afresh.
struct LineKey {
  std::uint64_t revision = 0;
  std::int64_t line = -1;
  bool operator==(const LineKey&) const = default;
};

/// Lays out single lines in one font: no wrapping, tab stops every 8 columns. In a
/// fixed-pitch font a line of characters one column wide each (Latin, Cyrillic, Greek and the
/// like) and tabs takes a shortcut: columns are counted, only what is in sight is drawn, and
/// a long line's tab stops are measured once. Any other line goes through QTextLayout, so
/// wide, combining and right-to-left characters sit right.
class LineLayout {
 public:
  /// Lines in `font`.
  explicit LineLayout(const QFont& font);

  /// The distance from one line's top to the next one's.
  int LineHeight() const { return line_height_; }
  /// The width of one column of ASCII text.
  double Advance() const { return advance_; }
  /// Whether `line` takes the shortcut of counted columns instead of QTextLayout.
  bool CountsColumns(QStringView line) const { return Measure(line) != nullptr; }
  /// The x of the caret place before `column`, from the line's left end.
  double XOf(QStringView line, qsizetype column, LineKey key = {}) const;
  /// The caret place nearest to `x` (from the line's left end).
  qsizetype ColumnAt(QStringView line, double x, LineKey key = {}) const;
  /// Draws `line` with its left end at `left` and its top at `top`, only what lies between
  /// `clip_left` and `clip_right`.
  void Draw(QPainter& painter, double left, double top, QStringView line, const LineMarks& marks,
            const QPalette& palette, double clip_left, double clip_right, LineKey key = {}) const;

 private:
  // Columns of a line of one-column characters and tabs: how many cells precede every
  // kStride-th column, when the line has tabs.
  struct Cells {
    bool has_tabs = false;
    std::vector<std::int64_t> checkpoints;
  };
  // The cells of `line`, or null when it needs QTextLayout.
  std::shared_ptr<const Cells> CellsOf(QStringView line, LineKey key) const;
  std::shared_ptr<const Cells> Measure(QStringView line) const;
  bool IsOneColumn(char16_t c) const {
    if (c >= 0x20 && c < 0x7F) return true;
    return !one_column_.empty() && one_column_[c] != 0 ? one_column_[c] == 1 : LearnOneColumn(c);
  }
  bool LearnOneColumn(char16_t c) const;
  // The cells before `column` of a line measured as `cells`.
  std::int64_t CellsBefore(QStringView line, const Cells& cells, qsizetype column) const;
  qsizetype ColumnAtCells(QStringView line, const Cells& cells, double x) const;
  void DrawCells(QPainter& painter, double left, double top, QStringView line, const Cells& cells,
                 const LineMarks& marks, const QPalette& palette, double clip_left,
                 double clip_right) const;
  std::int64_t DrawRuns(QPainter& painter, QStringView line, qsizetype begin, qsizetype end,
                        std::int64_t count, double left, double baseline) const;
  bool PlaceGlyphs(QStringView text, std::int64_t& count, double left, double baseline) const;
  std::int64_t DrawRunsAsText(QPainter& painter, QStringView text, std::int64_t count,
                              double left, double baseline) const;
  void DrawLaidOut(QPainter& painter, double left, double top, QStringView line,
                   const LineMarks& marks, const QPalette& palette) const;

  QFont font_;
  double advance_ = 0;
  int line_height_ = 0;
  int ascent_ = 0;
  bool fixed_pitch_ = false;
  // The font's own glyphs, which counted columns are drawn in without shaping them.
  QRawFont raw_;
  mutable std::vector<quint32> glyphs_;
  mutable std::vector<QPointF> positions_;
  // Per code unit: 0 not looked at yet, 1 one column wide, 2 not.
  mutable std::vector<unsigned char> one_column_;
  // The long lines measured last, with their keys.
  struct Measured {
    LineKey key;
    std::shared_ptr<const Cells> cells;  // null: the line needs QTextLayout
  };
  mutable std::array<Measured, 8> measured_{};
  mutable std::size_t next_measured_ = 0;
};

}  // namespace tirview::ui
