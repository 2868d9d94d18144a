// Where the layout puts the characters of a line, against QTextLayout laying out the same
// line whole; and what it draws of a line far longer than the view.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <cmath>
#include <string>

#include "shared/WindowLook.h"
#include "text/LineLayout.h"

namespace tirview::ui {
namespace {

// QTextLayout's x of every caret place of `line`, tab stops every 8 columns.
std::vector<double> LaidOutXs(const QString& line, const QFont& font, double advance) {
  QTextLayout layout(line, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(8 * advance);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine laid = layout.createLine();
  laid.setLineWidth(1e7);
  layout.endLayout();
  std::vector<double> xs;
  for (int k = 0; k <= line.size(); ++k) xs.push_back(laid.cursorToX(k));
  return xs;
}

QString Repeated(const QString& piece, int times) {
  QString s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(LineLayoutTest, CountedColumnsLieWhereQTextLayoutPutsThem) {
  const QFont font = MemoFont();
  const LineLayout layout(font);
  struct Case {
    const char* name;
    QString line;
    bool counted;
  };
  const Case cases[] = {
      {"ASCII", "alpha | 12:00", true},
      {"Cyrillic and Latin", QStringLiteral("Звонок call Ґґ Її ё"), true},
      {"tabs among them", QStringLiteral("\tабв\tx\t\tyz12345678\tЩ"), true},
      {"tabs at stops", QStringLiteral("12345678\tабвгдежз\t"), true},
      {"Greek", QStringLiteral("αβγ\tΩ"), true},
      {"long, with tabs", Repeated(QStringLiteral("Номер 12\tcall\tЁж "), 300), true},
      {"a combining accent", QStringLiteral("е\u0301x"), false},
      {"Hebrew", QStringLiteral("ab שלום"), false},
      {"wide characters", QStringLiteral("日本"), false},
      {"a surrogate pair", QStringLiteral("a😀b"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout.CountsColumns(c.line), c.counted);
    const std::vector<double> expected = LaidOutXs(c.line, font, layout.Advance());
    for (const LineKey key : {LineKey{}, LineKey{7, 3}}) {
      for (qsizetype k = 0; k <= c.line.size(); ++k) {
        const double x = layout.XOf(c.line, k, key);
        ASSERT_NEAR(x, expected[static_cast<std::size_t>(k)], 0.75) << "column " << k;
        // A point just right of a caret place comes back to it.
        if (c.counted) {
          EXPECT_EQ(layout.ColumnAt(c.line, x + 0.5, key), k);
        }
      }
    }
  }
}

TEST(LineLayoutTest, APointPastATabsMiddleIsNearerItsFarSide) {
  const LineLayout layout(MemoFont());
  const QString line = QStringLiteral("a\tб");
  const double a = layout.Advance();
  EXPECT_EQ(layout.ColumnAt(line, 2 * a), 1);
  EXPECT_EQ(layout.ColumnAt(line, 5 * a), 2);
  EXPECT_EQ(layout.ColumnAt(line, 8.2 * a), 2);
  EXPECT_EQ(layout.ColumnAt(line, 100 * a), 3);
  EXPECT_EQ(layout.ColumnAt(line, -5 * a), 0);
}

// Drawn scrolled far along, a long line shows the same pixels as its tail drawn on its own
// where that tail begins at a tab stop.
TEST(LineLayoutTest, DrawsTheColumnsInSightOfALongLine) {
  const LineLayout layout(MemoFont());
  const QString unit = QStringLiteral("Абв\tdef 12\tЖ\t");  // 24 columns: ends at a tab stop
  const QString tail = Repeated(unit, 8);
  const QString line = Repeated(unit, 5000) + tail;
  ASSERT_TRUE(layout.CountsColumns(line));
  const double head = layout.XOf(line, line.size() - tail.size(), {1, 0});
  ASSERT_NEAR(head, 5000 * 24 * layout.Advance(), 0.01);
  QPalette palette;
  LineMarks selected;
  selected.selection_begin = line.size() - tail.size() + 2;
  selected.selection_end = line.size() - tail.size() + 20;
  LineMarks tail_selected{2, 20};
  const auto draw = [&](const QString& text, double left, const LineMarks& marks, LineKey key) {
    QImage image(400, layout.LineHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.Draw(painter, left, 0, text, marks, palette, 0, image.width(), key);
    return image;
  };
  const QImage far_along = draw(line, -head, selected, {1, 0});
  EXPECT_EQ(far_along, draw(tail, 0, tail_selected, {}));
  EXPECT_NE(far_along.pixel(3 * static_cast<int>(layout.Advance()), layout.LineHeight() / 2),
            qRgb(255, 255, 255));  // the selection, from column 2 on
  EXPECT_EQ(draw(line, -head, {}, {}), draw(tail, 0, {}, {}));
}

// The runs between tabs of `line` drawn as text where they begin, in `font`.
void DrawRunsAsText(QPainter& painter, const LineLayout& layout, const QFont& font,
                    const QString& line, double baseline) {
  painter.setFont(font);
  std::int64_t cells = 0;
  for (const QString& run : line.split(QLatin1Char('\t'))) {
    painter.drawText(QPointF(static_cast<double>(cells) * layout.Advance(), baseline), run);
    cells += run.size();
    cells = (cells / 8 + 1) * 8;
  }
}

// Counted columns are drawn without shaping, glyph by glyph a column apart: the pixels are
// those drawText gives, in every script the shortcut takes, at every density.
TEST(LineLayoutTest, CountedColumnsShowTheVeryPixelsOfDrawText) {
  const QFont font = MemoFont();
  const LineLayout layout(font);
  const QFontMetrics metrics(font);
  const QString lines[] = {
      QStringLiteral("8848686    | 304231542       | 1 Jan 2026 03:00:00  | 1 Jan 2026 03:31:18  | 1878"),
      QStringLiteral("12345 | 18.12.2026 15:00:00 | 0 d 03:20:11 ,.;:!?()[]{}<>@#$%^&*-+=_~`'\"/\\"),
      QStringLiteral("Звонок абонента: ГҐЄІЇЎ ґєіїў ёЁ жщъыьэюя"),
      QStringLiteral("\tабв\tx\t\tyz12345678\tЩ αβγδ ΩΨ"),
      QStringLiteral("fi ff fl -> => != <= WW ii"),
  };
  for (const qreal density : {1.0, 2.0}) {
    for (const QString& line : lines) {
      SCOPED_TRACE(line.toStdString() + " at density " + std::to_string(density));
      ASSERT_TRUE(layout.CountsColumns(line));
      const auto image = [&] {
        QImage i(QSize(800, 2 * layout.LineHeight()) * density,
                 QImage::Format_ARGB32_Premultiplied);
        i.setDevicePixelRatio(density);
        i.fill(Qt::white);
        return i;
      };
      QImage drawn = image();
      {
        QPainter painter(&drawn);
        layout.Draw(painter, 0, 0, line, {}, QPalette(), 0, 800);
      }
      QImage expected = image();
      {
        QPainter painter(&expected);
        painter.setPen(QPalette().color(QPalette::Text));
        DrawRunsAsText(painter, layout, font, line, metrics.ascent());
      }
      EXPECT_EQ(drawn, expected);
      EXPECT_NE(drawn, image());
    }
  }
}

}  // namespace
}  // namespace tirview::ui
