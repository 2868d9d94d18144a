#pragma once
// Where the characters of one line of the text area lie, and drawing that line.

#include <QFont>
#include <QStringView>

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

/// Lays out single lines in one font: no wrapping, tab stops every 8 columns. Lines of
/// printable ASCII in a fixed-pitch font take a shortcut (a column is one advance wide);
/// any other line goes through QTextLayout, so wide and combining characters sit right.
class LineLayout {
 public:
  /// Lines in `font`.
  explicit LineLayout(const QFont& font);

  /// The distance from one line's top to the next one's.
  int LineHeight() const { return line_height_; }
  /// The width of one column of ASCII text.
  double Advance() const { return advance_; }
  /// The x of the caret place before `column`, from the line's left end.
  double XOf(QStringView line, qsizetype column) const;
  /// The caret place nearest to `x` (from the line's left end).
  qsizetype ColumnAt(QStringView line, double x) const;
  /// Draws `line` with its left end at `left` and its top at `top`, only what lies between
  /// `clip_left` and `clip_right`.
  void Draw(QPainter& painter, double left, double top, QStringView line, const LineMarks& marks,
            const QPalette& palette, double clip_left, double clip_right) const;

 private:
  bool IsPlain(QStringView line) const;
  void DrawPlain(QPainter& painter, double left, double baseline, QStringView line,
                 const LineMarks& marks, const QPalette& palette, double clip_left,
                 double clip_right) const;
  void DrawLaidOut(QPainter& painter, double left, double top, QStringView line,
                   const LineMarks& marks, const QPalette& palette) const;

  QFont font_;
  double advance_ = 0;
  int line_height_ = 0;
  int ascent_ = 0;
  bool fixed_pitch_ = false;
};

}  // namespace tirview::ui
