#pragma once
// Running the command-line programs under test as child processes.

#include <string>
#include <vector>

namespace tirview::testing {

/// Whether a child's locale follows ProcessOptions::lc_all. Not on Windows: there a child has its
/// parent's user locale, so the tests run in the one their children are meant to have.
#ifdef _WIN32
inline constexpr bool kChildLocaleChosen = false;
#else
inline constexpr bool kChildLocaleChosen = true;
#endif

/// How a child runs: its locale and environment, and where its standard output and error go.
struct ProcessOptions {
  std::string lc_all = "ru_RU.UTF-8";
  std::vector<std::string> env;  // NAME=VALUE entries added to ours, replacing the same names
  std::string stdout_path;       // empty: captured
  bool stdout_append = false;    // stdout_path opened to append to, not emptied
  int stderr_fd = -1;            // -1: captured
};

/// What a child left behind; exit_code is -N when signal N ended it.
struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

/// Runs `argv` (argv[0] is the program's path) and waits for it; a child still running after
/// a minute is killed, so a program caught waiting fails its test instead of holding it.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

/// The programs under test and the committed fixture, where the build put them.
inline const std::string kTirdump = TIRDUMP_PATH;
inline const std::string kTirgen = TIRGEN_PATH;
inline const std::string kFixture = std::string(CLI_FIXTURE_DIR) + "/fixture.buf";

/// Runs tirdump with `args` and waits for it.
ProcessResult Tirdump(std::vector<std::string> args, ProcessOptions options = {});

/// The whole content of a file, or "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);

/// Creates or replaces a file with `bytes`.
void WriteFile(const std::string& path, const std::string& bytes);

/// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// The folder's path joined with `name`.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  /// The folder's path.
  const std::string& path() const { return path_; }
  /// The names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

/// A child started with its standard output into a pipe that is read only when asked, so
/// the child can be held up in the middle of its output. Its standard error is captured.
class StartedProcess {
 public:
  /// Starts `argv` (argv[0] is the program's path) with the locale of `options`.
  StartedProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  /// Kills the child if it still runs.
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  /// Waits until the pipe is full, so the child is stuck writing; false after 30 seconds.
  bool WaitUntilStuck();
  /// Sends `sig` to the child.
  void Signal(int sig);
  /// The child's process id.
  int Pid() const { return pid_; }
  /// Reads the rest of the output and waits for the child to end.
  ProcessResult Finish();

 private:
  TempDir capture_;  // holds the standard error
  int pid_ = -1;
  int out_fd_ = -1;
};

}  // namespace tirview::testing
