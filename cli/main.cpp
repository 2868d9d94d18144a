// tirdump: writes the text lines of a buffer file exactly as the viewer saves them.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "clickhouse_schema.h"
#include "dump_window.h"
#include "interrupt.h"
#include "line_style.h"
#include "output.h"
#include "parallel_dump.h"
#include "progress.h"
#include "read_ahead.h"
#include "stdin_dump.h"
#include "tirview/core/file/io_error.h"
#include "tirview/core/file/loader.h"
#include "tirview/core/record/record_csv.h"
#include "tirview/platform/console.h"
#include "tirview/platform/process_limits.h"
#include "tirview/platform/regional_settings.h"
#include "tirview/program_info.h"

namespace {

constexpr const char* kUsage =
    "Использование: tirdump [--csv] [-o ВЫВОД] ФАЙЛ...\n"
    "               tirdump --schema clickhouse\n";
constexpr const char* kHelpText =
    "Пишет строки, которые просмотрщик показывает для буферного файла ФАЙЛ, так, как их\n"
    "пишет его «Сохранить как»: кодовая страница 1251, переводы строк CR LF, даты и время\n"
    "по региональным настройкам пользователя. ФАЙЛ - читает записи со стандартного ввода.\n"
    "Несколько файлов дают то, что дал бы каждый, один за другим; о файле, который не\n"
    "прочитан, сообщается, а остальные всё равно пишутся.\n"
    "\n"
    "  --csv       писать CSV (RFC 4180, одинаковый при любых настройках): заголовок\n"
    "              code,number,start,end,duration, затем строка на запись, время как\n"
    "              ГГГГ-ММ-ДД ЧЧ:ММ:СС того момента, что показывают строки; один\n"
    "              заголовок на все файлы\n"
    "  --schema clickhouse\n"
    "              показать CREATE TABLE для ClickHouse, в которую CSV загружается\n"
    "              как есть (INSERT INTO calls FORMAT CSVWithNames)\n"
    "  -o ВЫВОД    писать в ВЫВОД вместо стандартного вывода; существующий файл\n"
    "              заменяется, только если всё прошло успешно (для нескольких файлов:\n"
    "              если хотя бы один прочитан целиком), в устройство или FIFO строки\n"
    "              пишутся по мере готовности; ВЫВОД не может быть ни одним из ФАЙЛОВ\n"
    "  --help      показать эту справку\n"
    "  --version   показать версию\n";

// A name in UTF-8 as a path: a plain string would be read in the ANSI code page on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// One FILE of the command line, in UTF-8; "-": standard input.
struct Input {
  std::string name;
  bool FromStandardInput() const { return name == "-"; }
  // The name errors of the input are told under.
  std::string ErrorName() const { return FromStandardInput() ? "stdin" : name; }
  std::filesystem::path Path() const { return PathOf(name); }
  // The file the output may not be: standard input is guarded as what it was opened onto.
  std::filesystem::path Guarded() const {
    return FromStandardInput() ? std::filesystem::path("/dev/stdin") : Path();
  }
};

struct Arguments {
  std::vector<Input> inputs;
  std::string output;  // UTF-8; empty: standard output
  tirview::cli::LineStyle style = tirview::cli::LineStyle::kText;
  std::filesystem::path OutputPath() const { return PathOf(output); }
};

enum class Parsed { kRun, kHelp, kVersion, kSchema, kWrong };

Parsed ParseArguments(const std::vector<std::string>& argv, Arguments& args) {
  const std::size_t argc = argv.size();
  bool options_done = false;
  for (std::size_t i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && arg == "--help") return Parsed::kHelp;
    if (!options_done && arg == "--version") return Parsed::kVersion;
    if (!options_done && arg == "--schema") {
      // A question of its own, with nothing else beside it.
      const bool alone = argc == 3 && i == 1 && argv[2] == "clickhouse";
      return alone ? Parsed::kSchema : Parsed::kWrong;
    }
    if (!options_done && arg == "--csv") {
      args.style = tirview::cli::LineStyle::kCsv;
      continue;
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "-o") {
      if (i + 1 >= argc || !args.output.empty() || argv[i + 1].empty()) return Parsed::kWrong;
      args.output = argv[++i];
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return Parsed::kWrong;
    } else {
      if (arg.empty()) return Parsed::kWrong;
      args.inputs.push_back(Input{std::string(arg)});
    }
  }
  return args.inputs.empty() ? Parsed::kWrong : Parsed::kRun;
}

volatile std::sig_atomic_t caught_signal = 0;

void OnSignal(int sig) {
  caught_signal = sig;
  tirview::cli::interrupted = true;
}

// Ctrl+C or a kill stops the dump soon after (the loader after the current record, the
// threads after the chunk being written), so the temporary file of -o is removed before the
// program ends. Waiting for the reader of a FIFO given as -o ends with it (every read and
// write goes on after EINTR by itself).
void CatchSignals() {
  tirview::platform::CatchStopRequests(OnSignal);
  tirview::platform::IgnoreFileSizeSignal();
}

// Ends the program the way the signal that stopped it would have.
[[noreturn]] void DieOfSignal() {
  const int sig = caught_signal != 0 ? caught_signal : SIGINT;
  signal(sig, SIG_DFL);
  raise(sig);
  std::_Exit(128 + sig);
}

int ReportError(const std::string& name, const std::string& text) {
  tirview::platform::WriteStandardError("tirdump: " + name + ": " + text + "\n");
  return 1;
}

// Thrown out of the output's producer when a signal stopped the dump, so that nothing is put
// in place.
struct Interrupted {};

// Thrown out of the output's producer when no input was read whole, each failure told
// already: an existing output file then stays as it was.
struct NothingRead {};

// Small files take the loader's way, record after record as the viewer reads them; large
// ones are formatted on several threads, to the very same bytes. The lines read before a
// failure of the input are written before it is raised. The CSV header goes out once the
// first input to open has opened, each way below on its own, and never again.
void DumpLines(const Input& input, tirview::cli::LineStyle style,
               const tirview::platform::ByteWriter& output, tirview::cli::TerminalProgress& progress,
               bool& header_due) {
  const tirview::FormatSettings settings = tirview::platform::ReadRegionalSettings();
  const std::filesystem::path path = input.Path();
  const unsigned workers = input.FromStandardInput() ? 0 : tirview::cli::ParallelWorkers(path);
  if (workers > 0) {
    tirview::cli::DumpInParallel(path, output, settings, style, header_due, workers, progress);
  } else {
    tirview::cli::DumpWindow window(path, output, settings, style, header_due, progress);
    try {
      if (input.FromStandardInput())
        tirview::cli::DumpStandardInput(window);
      else
        tirview::LoadBufferFile(window);
    } catch (const tirview::platform::SaveError&) {
      throw;  // the output failed: nothing more can be written to it
    } catch (const tirview::IoError&) {
      window.Flush();
      throw;
    }
    if (!tirview::cli::interrupted) window.Flush();
  }
  if (tirview::cli::interrupted) throw Interrupted{};
  progress.Clear();
}

// Tells a failure of `input` that leaves the output sound, so the next input may go on; false
// for anything else, which is raised on.
bool ReportInputError(const Input& input) {
  try {
    throw;
  } catch (const tirview::platform::SaveError&) {
    return false;  // the output failed: nothing more can be written to it
  } catch (const tirview::IoError& e) {
    ReportError(input.ErrorName(), e.what());
  } catch (const std::bad_alloc&) {
    ReportError(input.ErrorName(), tirview::IoErrorText(tirview::io_code::kOutOfMemory));
  } catch (const std::system_error& e) {
    // A thread whose stack finds no room is memory run out too.
    if (e.code() != std::errc::resource_unavailable_try_again) return false;
    ReportError(input.ErrorName(), tirview::IoErrorText(tirview::io_code::kOutOfMemory));
  } catch (...) {
    return false;
  }
  return true;
}

// Whether `input` is small enough to be read ahead of its turn on a thread of its own: one
// that would take one thread anyway.
bool ReadsAhead(const Input& input) {
  return !input.FromStandardInput() && tirview::cli::ParallelWorkers(input.Path()) == 0;
}

// What the inputs have come to so far.
struct Outcome {
  bool header_due = false;  // no CSV input has opened yet
  bool failed = false;
  bool any_whole = false;
};

// Writes the dump of `input` made ahead, in its turn: its header only while none went out.
void WriteAhead(const Input& input, tirview::cli::ReadAhead ahead,
                const tirview::platform::ByteWriter& output, Outcome& outcome) {
  if (tirview::cli::interrupted) throw Interrupted{};
  std::string_view bytes = ahead.bytes;
  if (ahead.opened && !outcome.header_due) bytes.remove_prefix(tirview::kCsvHeader.size());
  if (ahead.opened) outcome.header_due = false;
  output(bytes);
  if (!ahead.error) {
    outcome.any_whole = true;
    return;
  }
  try {
    std::rethrow_exception(ahead.error);
  } catch (...) {
    if (!ReportInputError(input)) throw;
    outcome.failed = true;
  }
}

// Dumps `input` in its turn, straight into `output`.
void DumpInTurn(const Input& input, const Arguments& args,
                const tirview::platform::ByteWriter& output, Outcome& outcome) {
  // Standard input has no size to show progress against.
  tirview::cli::TerminalProgress progress(input.FromStandardInput() ? "" : input.Path());
  try {
    DumpLines(input, args.style, output, progress, outcome.header_due);
    outcome.any_whole = true;
  } catch (...) {
    progress.Clear();
    if (!ReportInputError(input)) throw;
    outcome.failed = true;
  }
}

// The inputs one after another into `output`, each whole before the next begins; returns
// whether any failed. Of several, the small ones coming next are read ahead, as many at once as
// there are CPUs to use, so that a folder of small files keeps them busy as a large file does;
// a large file or standard input is dumped in its turn, on threads of its own.
bool DumpInputs(const Arguments& args, const tirview::platform::ByteWriter& output) {
  Outcome outcome;
  outcome.header_due = args.style == tirview::cli::LineStyle::kCsv;
  const std::size_t count = args.inputs.size();
  const unsigned workers = count > 1 ? tirview::cli::UsableWorkers() : 0;
  std::size_t most_ahead = workers > 1 ? workers : 0;
  const tirview::FormatSettings settings = tirview::platform::ReadRegionalSettings();
  // The inputs from the current one to ahead_end, when any, are being read ahead in order. The
  // futures' threads are waited for however this ends.
  std::deque<std::future<tirview::cli::ReadAhead>> ahead;
  std::size_t ahead_end = 0;
  for (std::size_t i = 0; i < count; ++i) {
    while (ahead_end < count && ahead.size() < most_ahead && ReadsAhead(args.inputs[ahead_end])) {
      try {
        ahead.push_back(std::async(std::launch::async, tirview::cli::DumpAhead,
                                   args.inputs[ahead_end].Path(), settings, args.style));
      } catch (const std::system_error&) {
        most_ahead = 0;  // no thread to be had: the rest go in their turn
        break;
      }
      ++ahead_end;
    }
    if (ahead.empty()) {
      DumpInTurn(args.inputs[i], args, output, outcome);
      ahead_end = i + 1;
      continue;
    }
    tirview::cli::ReadAhead done = ahead.front().get();
    ahead.pop_front();
    WriteAhead(args.inputs[i], std::move(done), output, outcome);
  }
  if (!outcome.any_whole) throw NothingRead{};
  return outcome.failed;
}

// Errors of an input are told under its name and the next one goes on; those of the output
// (SaveError) end the dump, told under the output's name.
int Dump(const Arguments& args) {
  std::vector<std::filesystem::path> guarded;
  for (const Input& input : args.inputs) guarded.push_back(input.Guarded());
  const std::string output_name = args.output.empty() ? "stdout" : args.output;
  bool failed = false;
  try {
    tirview::cli::WriteOutput(args.OutputPath(), guarded,
                              [&](const tirview::platform::ByteWriter& output) {
                                failed = DumpInputs(args, output);
                              });
  } catch (const Interrupted&) {
    DieOfSignal();
  } catch (const NothingRead&) {
    return 1;
  } catch (const tirview::platform::SaveError& e) {
    if (tirview::cli::interrupted) DieOfSignal();  // a FIFO's reader no longer waited for
    return ReportError(output_name, tirview::cli::OutputErrorText(e, args.OutputPath()));
  } catch (const std::exception& e) {
    tirview::platform::WriteStandardError(std::string("tirdump: ") + e.what() + "\n");
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is written: in text mode Windows would add CR before every LF.
  tirview::platform::UseBinaryStandardStreams();
  Arguments args;
  switch (ParseArguments(tirview::platform::Utf8Arguments(argc, argv), args)) {
    case Parsed::kHelp:
      tirview::platform::WriteStandardOutputText(std::string(kUsage) + kHelpText);
      return 0;
    case Parsed::kVersion:
      std::puts(tirview::info::kVersion);
      return 0;
    case Parsed::kSchema:
      std::fwrite(tirview::cli::kClickHouseSchema.data(), 1, tirview::cli::kClickHouseSchema.size(),
                  stdout);
      return 0;
    case Parsed::kWrong:
      tirview::platform::WriteStandardError(kUsage);
      return 2;
    case Parsed::kRun:
      break;
  }
  CatchSignals();
  return Dump(args);
}
