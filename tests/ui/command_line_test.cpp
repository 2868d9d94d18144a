// The viewer's command line: files, help, version, and what is refused.
#include <gtest/gtest.h>

#include <ostream>

#include "window/CommandLine.h"

namespace tirview::ui {
namespace {

using Kind = CommandLine::Kind;

// The arguments leave out the program's own name: a lone "calls.buf" is already a file. All three
// results are compared in each row, so "a --help" also requires that its "a" is not handed on as a
// file.
struct LineCase {
  QStringList arguments;
  Kind kind;
  QStringList files;
  QString problem;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// LineCase; a failing row then shows its arguments instead of raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << '"' << c.arguments.join(QLatin1Char(' ')).toStdString() << '"';
}

class ReadCommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadCommandLineTest, ReadsWhatIsAsked) {
  const LineCase& c = GetParam();
  const CommandLine line = ReadCommandLine(c.arguments);
  EXPECT_EQ(line.kind, c.kind);
  EXPECT_EQ(line.files, c.files);
  EXPECT_EQ(line.problem, c.problem);
}

// A "--" ends the options and is dropped itself, which makes "-x.buf" after it a file, while a
// lone "-" counts as a file without it. Files keep the order given: b, a, c is not sorted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLineTest,
    ::testing::Values(
        LineCase{{}, Kind::kRun, {}, {}},
        LineCase{{"calls.buf"}, Kind::kRun, {"calls.buf"}, {}},
        LineCase{{"-"}, Kind::kRun, {"-"}, {}},
        LineCase{{"--", "-x.buf"}, Kind::kRun, {"-x.buf"}, {}},
        LineCase{{"b.buf", "a.buf", "c.buf"}, Kind::kRun, {"b.buf", "a.buf", "c.buf"}, {}},
        LineCase{{"a", "--", "-b"}, Kind::kRun, {"a", "-b"}, {}},
        LineCase{{"--help"}, Kind::kHelp, {}, {}},
        LineCase{{"-h"}, Kind::kHelp, {}, {}},
        LineCase{{"a", "--help"}, Kind::kHelp, {}, {}},
        LineCase{{"--version"}, Kind::kVersion, {}, {}},
        LineCase{{"-v"}, Kind::kVersion, {}, {}},
        LineCase{{"a", ""}, Kind::kWrong, {}, "Пустое имя файла"},
        LineCase{{"-x"}, Kind::kWrong, {}, "Неизвестный параметр «-x»"},
        LineCase{{"--open=a"}, Kind::kWrong, {}, "Неизвестный параметр «--open=a»"},
        LineCase{{""}, Kind::kWrong, {}, "Пустое имя файла"}));

// Asked before Qt takes its own options out, so that no display is needed for an answer.
TEST(HelpOrVersionAsked, SeesThemAmongQtsOptionsButNotAfterTheOptionsEnd) {
  // An option that is not the program's own, such as -platform, is passed over here and not
  // refused. The first request met decides, so "--version --help" gives kVersion.
  const struct {
    QStringList arguments;
    Kind kind;
  } cases[] = {
      {{}, Kind::kRun},
      {{"calls.buf"}, Kind::kRun},
      {{"-platform", "xcb", "--help"}, Kind::kHelp},
      {{"-style", "fusion", "-v"}, Kind::kVersion},
      {{"a", "b", "-h"}, Kind::kHelp},
      {{"--", "--help"}, Kind::kRun},
      {{"--version", "--help"}, Kind::kVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(HelpOrVersionAsked(c.arguments), c.kind);
  }
}

TEST(HelpText, IsRussianThroughout) {
  const QString help = HelpText();
  EXPECT_TRUE(help.startsWith(UsageLine() + QLatin1Char('\n')));
  EXPECT_EQ(UsageLine(), QStringLiteral("Использование: tirview [ФАЙЛ]..."));
  // Apart from the program's name and the options themselves, no Latin word.
  QString rest = help;
  // The long options go first: taking "-h" out of "--help" would leave "-elp", whose letters fail
  // the check below.
  for (const char* name : {"tirview", "--help", "--version", "-h", "-v"})
    rest.remove(QLatin1String(name));
  // Cyrillic letters lie above 0x80 and pass; digits and punctuation are not letters.
  for (const QChar c : rest) EXPECT_FALSE(c.isLetter() && c.unicode() < 0x80) << rest.toStdString();
}

TEST(VersionText, NamesTheProgramAndItsVersion) {
  EXPECT_EQ(VersionText(), QStringLiteral("tirview 1.0.0.0"));
}

}  // namespace
}  // namespace tirview::ui
