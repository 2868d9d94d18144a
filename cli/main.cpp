// tirdump: writes the text lines of a buffer file exactly as the viewer saves them.

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "dump_window.h"
#include "interrupt.h"
#include "output.h"
#include "parallel_dump.h"
#include "progress.h"
#include "tirview/core/io_error.h"
#include "tirview/core/loader.h"
#include "tirview/platform/regional_settings.h"
#include "tirview/program_info.h"

namespace {

constexpr const char* kUsage = "usage: tirdump [-o OUTPUT] FILE\n";
constexpr const char* kHelp =
    "Writes the lines the viewer shows for buffer FILE, as its Save As writes them:\n"
    "code page 1251, CR LF line breaks, dates and times in the user's regional settings.\n"
    "\n"
    "  -o OUTPUT   write to OUTPUT instead of standard output; an existing OUTPUT is\n"
    "              replaced only when all went well\n"
    "  --help      show this help\n"
    "  --version   show the version\n";

struct Arguments {
  std::string input;
  std::string output;  // empty: standard output
};

enum class Parsed { kRun, kHelp, kVersion, kWrong };

Parsed ParseArguments(int argc, char** argv, Arguments& args) {
  std::optional<std::string> input;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && arg == "--help") return Parsed::kHelp;
    if (!options_done && arg == "--version") return Parsed::kVersion;
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "-o") {
      if (i + 1 >= argc || !args.output.empty() || argv[i + 1][0] == '\0') return Parsed::kWrong;
      args.output = argv[++i];
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return Parsed::kWrong;
    } else {
      if (input || arg.empty()) return Parsed::kWrong;
      input = std::string(arg);
    }
  }
  if (!input) return Parsed::kWrong;
  args.input = *input;
  return Parsed::kRun;
}

volatile std::sig_atomic_t caught_signal = 0;

void OnSignal(int sig) {
  caught_signal = sig;
  tirview::cli::interrupted = true;
}

// Ctrl+C or a kill stops the dump soon after (the loader after the current record, the
// threads after the chunk being written), so the temporary file of -o is removed before the
// program ends.
void CatchSignals() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

// Ends the program the way the signal that stopped it would have.
[[noreturn]] void DieOfSignal() {
  const int sig = caught_signal != 0 ? caught_signal : SIGINT;
  signal(sig, SIG_DFL);
  raise(sig);
  std::_Exit(128 + sig);
}

int ReportError(const std::string& name, const char* text) {
  std::fprintf(stderr, "tirdump: %s: %s\n", name.c_str(), text);
  return 1;
}

// Small files take the loader's way, record after record as the viewer reads them; large
// ones are formatted on several threads, to the very same bytes.
void DumpLines(const Arguments& args, tirview::cli::Output& output,
               tirview::cli::TerminalProgress& progress) {
  const tirview::FormatSettings settings = tirview::platform::ReadRegionalSettings();
  if (const unsigned workers = tirview::cli::ParallelWorkers(args.input); workers > 0) {
    tirview::cli::DumpInParallel(args.input, output, settings, workers, progress);
    progress.Clear();
    return;
  }
  tirview::cli::DumpWindow window(args.input, output, settings, progress);
  tirview::LoadBufferFile(window);
  if (!tirview::cli::interrupted) window.Flush();
}

int Dump(const Arguments& args) {
  std::optional<tirview::cli::Output> output;
  try {
    output.emplace(args.output);
  } catch (const tirview::IoError& e) {
    return ReportError(args.output, e.what());
  }
  tirview::cli::TerminalProgress progress(args.input);
  try {
    DumpLines(args, *output, progress);
    if (tirview::cli::interrupted) {
      output->Cancel();
      DieOfSignal();
    }
    output->Commit();
  } catch (const tirview::IoError& e) {
    progress.Clear();
    output->Cancel();
    return ReportError(output->Failed() ? output->Name() : args.input, e.what());
  } catch (const std::exception& e) {
    progress.Clear();
    output->Cancel();
    std::fprintf(stderr, "tirdump: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  switch (ParseArguments(argc, argv, args)) {
    case Parsed::kHelp:
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    case Parsed::kVersion:
      std::puts(tirview::info::kVersion);
      return 0;
    case Parsed::kWrong:
      std::fputs(kUsage, stderr);
      return 2;
    case Parsed::kRun:
      break;
  }
  CatchSignals();
  return Dump(args);
}
