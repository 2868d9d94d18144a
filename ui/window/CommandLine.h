#pragma once
// The viewer's command line: the files to open, help and version.

#include <QString>
#include <QStringList>

namespace tirview::ui {

/// What the command line asks for.
struct CommandLine {
  /// Run the viewer (opening `files`, one after another into one text), print help or the
  /// version, or say what is wrong with the arguments.
  enum class Kind { kRun, kHelp, kVersion, kWrong };
  Kind kind = Kind::kRun;
  QStringList files;  ///< the files to open, as given, in order
  QString problem;  ///< for kWrong: what is wrong, a short sentence without a full stop
};

/// Reads the arguments after the program's name (Qt's own already taken out).
CommandLine ReadCommandLine(const QStringList& arguments);

/// kHelp or kVersion when the arguments after the program's name (Qt's own still among them)
/// ask for the help or the version before any "--", else kRun: what is answered before a
/// display is opened.
CommandLine::Kind HelpOrVersionAsked(const QStringList& arguments);

/// The one-line synopsis: "Использование: tirview [ФАЙЛ]...".
QString UsageLine();

/// The whole help text, lines ending in '\n'.
QString HelpText();

/// The program's name and version, as --version prints them.
QString VersionText();

}  // namespace tirview::ui
