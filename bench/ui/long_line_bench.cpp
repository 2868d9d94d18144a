// The text area holding one line of 10,000,000 characters, Cyrillic and Latin with tabs: a
// paint, a typed key with the paint after it, and a caret move with its paint, each timed
// from the middle and from the end of the line. Figures only; nothing here passes or fails.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "text/TextArea.h"

namespace {

using tirview::ui::TextArea;

constexpr qsizetype kLength = 10'000'000;
constexpr int kRuns = 20;

// Words of both alphabets and digits, a tab now and then.
QString MixedLine() {
  const QString unit = QStringLiteral("Звонок 0123 call\tномер ABC абв\t");
  QString line;
  line.reserve(kLength + unit.size());
  while (line.size() < kLength) line += unit;
  line.truncate(kLength);
  return line;
}

struct Figures {
  double median = 0;
  double worst = 0;
};

// `step` run kRuns times, each followed by the paint it causes.
Figures Time(TextArea& area, const std::function<void()>& step) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer clock;
    clock.start();
    step();
    area.viewport()->repaint();
    ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

void Key(TextArea& area, Qt::Key key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&area, &press);
}

void Print(const char* what, const Figures& f) {
  std::printf("%-24s median %7.1f ms, worst %7.1f ms (goal <= 50)\n", what, f.median, f.worst);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TextArea area;
  area.resize(640, 260);
  area.show();
  area.setFocus();
  const QString line = MixedLine();
  area.Document().Replace({}, std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()),
                                                  static_cast<std::size_t>(line.size())));
  QCoreApplication::processEvents();
  for (const qsizetype column : {kLength / 2, kLength}) {
    std::printf("== one line of %lld characters, caret at column %lld\n",
                static_cast<long long>(kLength), static_cast<long long>(column));
    area.Select({0, column}, {0, column});
    Print("paint:", Time(area, [] {}));
    Print("typed key + paint:", Time(area, [&] { Key(area, Qt::Key_Z, QStringLiteral("ж")); }));
    Print("Backspace + paint:", Time(area, [&] { Key(area, Qt::Key_Backspace); }));
    Print("Left + paint:", Time(area, [&] { Key(area, Qt::Key_Left); }));
  }
  return 0;
}
