/*
 * Sorts the program's arguments into files to open, a request for help or version, or an error,
 * and builds the texts that answer such requests. Both readers go left to right and stop at the
 * first argument that settles the outcome. Nothing is printed or opened here; the caller acts on
 * the returned kind.
 */
#include "window/CommandLine.h"

#include "tirview/program_info.h"

namespace tirview::ui {

namespace {

bool IsHelp(const QString& argument) {
  return argument == QLatin1String("-h") || argument == QLatin1String("--help");
}

bool IsVersion(const QString& argument) {
  return argument == QLatin1String("-v") || argument == QLatin1String("--version");
}

}  // namespace

// Unknown options are passed over here, not refused, since Qt's own may still be present:
// "-platform offscreen --help" gives kHelp.
CommandLine::Kind HelpOrVersionAsked(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--")) break;
    if (IsHelp(argument)) return CommandLine::Kind::kHelp;
    if (IsVersion(argument)) return CommandLine::Kind::kVersion;
  }
  return CommandLine::Kind::kRun;
}

CommandLine ReadCommandLine(const QStringList& arguments) {
  CommandLine line;
  // Only the first "--" is dropped: "a.txt -- -h --" yields the files "a.txt", "-h" and "--".
  bool options_end = false;  // after "--" every argument is a file name
  for (const QString& argument : arguments) {
    if (!options_end && argument == QLatin1String("--")) {
      options_end = true;
    } else if (!options_end && IsHelp(argument)) {
      // Files gathered so far are dropped, so "a.txt -h" only asks for help; "-x -h" is wrong, as
      // "-x" comes first.
      return {CommandLine::Kind::kHelp, {}, {}};
    } else if (!options_end && IsVersion(argument)) {
      return {CommandLine::Kind::kVersion, {}, {}};
    } else if (!options_end && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
      // A lone "-" is too short to be an option and counts as a file name.
      return {CommandLine::Kind::kWrong, {},
              QStringLiteral("Неизвестный параметр «%1»").arg(argument)};
    } else if (argument.isEmpty()) {
      // Refused after "--" as well, since this test does not look at options_end.
      return {CommandLine::Kind::kWrong, {}, QStringLiteral("Пустое имя файла")};
    } else {
      line.files.append(argument);
    }
  }
  return line;
}

QString UsageLine() {
  return QStringLiteral("Использование: %1 [ФАЙЛ]...").arg(QLatin1String(info::kProgramName));
}

QString HelpText() {
  // The usage line has no line break of its own, so this text starts with one.
  return UsageLine() + QStringLiteral(
                           "\n"
                           "Просмотр буферных файлов записей о телефонных вызовах.\n"
                           "\n"
                           "ФАЙЛ открывается сразу после запуска, как если бы он был выбран\n"
                           "в окне «Открыть». Несколько файлов загружаются один за другим\n"
                           "в один текст, в том порядке, в каком они названы.\n"
                           "\n"
                           "Параметры:\n"
                           "  -h, --help     показать эту справку и выйти\n"
                           "  -v, --version  показать версию и выйти\n");
}

QString VersionText() {
  // Both values are filled in at once, so a "%2" inside the first would stay as it is.
  return QStringLiteral("%1 %2").arg(QLatin1String(info::kProgramName),
                                     QLatin1String(info::kVersion));
}

}  // namespace tirview::ui
