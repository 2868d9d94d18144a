/*
 * Runs child processes in two ways that share Spawn, which builds the environment and uses up the
 * prepared file actions. RunProcess sends captured output to files and waits with a time limit, so
 * a child that writes a lot is not held up by its parent. StartedProcess gives the child a pipe
 * that nobody reads until Finish, which lets WaitUntilStuck see it fill up; that call therefore
 * belongs before Finish. The object owns the child and the pipe's read end, and its destructor
 * cleans up whatever Finish has not.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tirview::testing {
namespace {

// Compares up to and including the '=', so PATH=/a matches PATH=/b but not PATHS=/b. An `entry`
// without '=' matches nothing.
bool SameName(const std::string& entry, const std::string& other) {
  const std::size_t end = entry.find('=');
  return end != std::string::npos && other.compare(0, end + 1, entry, 0, end + 1) == 0;
}

// The child's locale is only ever the one asked for: every locale variable of ours is dropped.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG", 0) == 0) continue;
    const auto& extra = options.env;
    if (std::any_of(extra.begin(), extra.end(),
                    [&entry](const std::string& added) { return SameName(added, entry); }))
      continue;
    env.push_back(entry);
  }
  env.insert(env.end(), options.env.begin(), options.env.end());
  env.push_back("LC_ALL=" + options.lc_all);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Destroys `actions` whether or not the start succeeds, so callers must not use or destroy them
// afterwards.
pid_t Spawn(const std::vector<std::string>& argv, const ProcessOptions& options,
            posix_spawn_file_actions_t& actions) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(options);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, Pointers(args).data(),
                                  Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCode(status);
}

// Polls with WNOHANG because waitpid has no time limit of its own. After the kill, a blocking wait
// still collects the child, normally giving -9; -1 means that waitpid itself failed.
int WaitAtMostAMinute(pid_t pid) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (std::chrono::steady_clock::now() < give_up) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitCode(status);
    if (done < 0 && errno != EINTR) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  return WaitFor(pid);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  TempDir capture;
  const std::string out_path =
      options.stdout_path.empty() ? capture / "stdout" : options.stdout_path;
  const std::string err_path = capture / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The two flags exclude each other: O_TRUNC would empty the file that an appending child is
  // meant to extend.
  const int out_flags = O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), out_flags, 0644);
  if (options.stderr_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.stderr_fd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0644);

  const pid_t pid = Spawn(argv, options, actions);
  const int exit_code = WaitAtMostAMinute(pid);
  ProcessResult result;
  result.exit_code = exit_code;
  if (options.stdout_path.empty()) result.out = ReadFile(out_path);
  if (options.stderr_fd < 0) result.err = ReadFile(err_path);
  return result;
}

StartedProcess::StartedProcess(const std::vector<std::string>& argv,
                               const ProcessOptions& options) {
  int fds[2];
  // O_CLOEXEC keeps both original descriptors out of the child, which gets only the copy that dup2
  // makes as its standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  const std::string err_path = capture_ / "stderr";
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0644);
  // The destructor does not run when a constructor throws, so both pipe ends are closed here.
  try {
    pid_ = Spawn(argv, options, actions);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  // While the parent held a write end, the read loop in Finish would never see the end of the
  // output.
  close(fds[1]);
  out_fd_ = fds[0];
}

StartedProcess::~StartedProcess() {
  // After Finish `pid_` is -1, which kill would take as every process it may signal, hence the
  // check. Waiting after the kill leaves no zombie.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  if (out_fd_ >= 0) close(out_fd_);
}

bool StartedProcess::WaitUntilStuck() {
  // The pipe counts as full once the unread bytes reach its capacity. FIONREAD only counts them,
  // so they remain for Finish to read.
  const int capacity = fcntl(out_fd_, F_GETPIPE_SZ);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    int waiting = 0;
    if (ioctl(out_fd_, FIONREAD, &waiting) == 0 && waiting >= capacity) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void StartedProcess::Signal(int sig) { kill(pid_, sig); }

ProcessResult StartedProcess::Finish() {
  ProcessResult result;
  char buffer[65536];
  // Reading comes before waiting: a child blocked on a full pipe could not end until someone
  // drained it. A result of 0 means that no write end is open any more.
  for (ssize_t n; (n = read(out_fd_, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  result.exit_code = WaitFor(pid_);
  // The child has been collected and its id may be reused, so the destructor must no longer signal
  // it.
  pid_ = -1;
  result.err = ReadFile(capture_ / "stderr");
  return result;
}

}  // namespace tirview::testing
