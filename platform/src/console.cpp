#include "tirview/platform/console.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace tirview::platform {
namespace {

// One call never moves more than this; the caller goes on with the rest.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

#ifdef _WIN32

void (*stop_handler)(int) = nullptr;

// Runs on a thread of its own. When the console window closes, or the session ends, the
// system ends the process as soon as this returns, so it waits for the program to end
// itself (the system gives up waiting after a few seconds anyway).
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      stop_handler(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      stop_handler(SIGTERM);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

std::wstring Wide(std::string_view utf8) {
  const int size = static_cast<int>(std::min(utf8.size(), kMostAtOnce));
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(std::max(n, 0)));
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating NUL
  return utf8;
}

// A console keeps its own code page, whatever the program's texts are in; wide output
// needs none.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

#else

void (*stop_handler)(int) = nullptr;

void OnSignal(int signal) { stop_handler(signal); }

#endif

}  // namespace

#ifdef _WIN32

// Standard error too, so that messages end in the same bytes as everywhere else; a console
// is written in wide characters anyway, and takes a lone LF as a line break.
void UseBinaryStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
  static_cast<void>(_setmode(_fileno(stdout), _O_BINARY));
  static_cast<void>(_setmode(_fileno(stderr), _O_BINARY));
}

std::ptrdiff_t WriteSomeToStandardOutput(std::string_view bytes) {
  return _write(1, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), kMostAtOnce)));
}

std::ptrdiff_t ReadSomeFromStandardInput(char* data, std::size_t size) {
  return _read(0, data, static_cast<unsigned>(std::min(size, kMostAtOnce)));
}

// _isatty also says yes for NUL, which is a character device too.
bool StandardErrorIsTerminal() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }

namespace {

void WriteText(DWORD which, std::FILE* stream, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (!IsConsole(handle)) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    return;
  }
  std::fflush(stream);  // what went out through the C library comes first
  const std::wstring wide = Wide(text);
  DWORD written = 0;
  WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace

void WriteStandardError(std::string_view text) { WriteText(STD_ERROR_HANDLE, stderr, text); }

void WriteStandardOutputText(std::string_view text) {
  WriteText(STD_OUTPUT_HANDLE, stdout, text);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) {
    args.assign(argv, argv + argc);
    return args;
  }
  for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

// A kill from another program (TerminateProcess) cannot be caught at all; the C library's
// SIGTERM is what raise() sends.
void CatchStopRequests(void (*handler)(int)) {
  stop_handler = handler;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  std::signal(SIGTERM, handler);
}

#else

void UseBinaryStandardStreams() {}

std::ptrdiff_t WriteSomeToStandardOutput(std::string_view bytes) {
  return ::write(STDOUT_FILENO, bytes.data(), std::min(bytes.size(), kMostAtOnce));
}

std::ptrdiff_t ReadSomeFromStandardInput(char* data, std::size_t size) {
  return ::read(STDIN_FILENO, data, std::min(size, kMostAtOnce));
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void WriteStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void WriteStandardOutputText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// Calls are not restarted after a signal (no SA_RESTART), so a wait that would hold the stop,
// such as for the reader of a FIFO, ends with EINTR.
void CatchStopRequests(void (*handler)(int)) {
  stop_handler = handler;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

#endif

}  // namespace tirview::platform
