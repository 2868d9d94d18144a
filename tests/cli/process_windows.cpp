// Running the command-line programs under test on Windows: CreateProcess with the standard
// handles on files, an environment block of our own, a minute at most.
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "process.h"

namespace tirview::testing {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// One argument as the C runtime splits a command line: quotes, and backslashes before them.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
    } else if (c == L'"') {
      out.append(2 * slashes + 1, L'\\');
      slashes = 0;
    } else {
      slashes = 0;
    }
    out += c;
  }
  out.append(slashes, L'\\');
  return out + L"\"";
}

bool SameName(const std::wstring& entry, const std::wstring& other) {
  const std::size_t end = entry.find(L'=', 1);
  return end != std::wstring::npos && _wcsnicmp(entry.c_str(), other.c_str(), end + 1) == 0;
}

// Ours less every locale variable and the names the options set, then theirs and LC_ALL. The
// child's regional settings are still ours: Windows gives a child its parent's user locale.
std::wstring EnvironmentBlock(const ProcessOptions& options) {
  std::vector<std::wstring> added;
  for (const auto& e : options.env) added.push_back(Wide(e));
  added.push_back(Wide("LC_ALL=" + options.lc_all));
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; *e != L'\0'; e += wcslen(e) + 1) {
    const std::wstring entry = e;
    if (entry.rfind(L"LC_", 0) == 0 || entry.rfind(L"LANG", 0) == 0) continue;
    if (std::any_of(added.begin(), added.end(),
                    [&entry](const std::wstring& a) { return SameName(a, entry); }))
      continue;
    entries.push_back(entry);
  }
  FreeEnvironmentStringsW(block);
  entries.insert(entries.end(), added.begin(), added.end());
  std::wstring out;
  for (const auto& e : entries) out += e + L'\0';
  return out + L'\0';
}

// A handle the child inherits: a file opened to write (emptied or appended to) or NUL to read.
HANDLE Inheritable(const std::string& path, bool write, bool append) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const DWORD access = write ? (append ? FILE_APPEND_DATA : GENERIC_WRITE) : GENERIC_READ;
  HANDLE h = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? (append ? OPEN_ALWAYS : CREATE_ALWAYS) : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return h;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (options.stderr_fd >= 0) throw std::logic_error("stderr_fd is POSIX only");
  TempDir capture;
  const std::string out_path =
      options.stdout_path.empty() ? capture / "stdout" : options.stdout_path;
  const std::string err_path = capture / "stderr";
  HANDLE in = Inheritable("NUL", false, false);
  HANDLE out = Inheritable(out_path, true, options.stdout_append);
  HANDLE err = Inheritable(err_path, true, false);

  std::wstring command;
  for (const auto& a : argv) command += (command.empty() ? L"" : L" ") + Quoted(Wide(a));
  std::wstring env = EnvironmentBlock(options);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION child{};
  const BOOL started =
      CreateProcessW(Wide(argv.at(0)).c_str(), command.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env.data(), nullptr, &startup,
                     &child);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + argv.at(0));

  if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);

  ProcessResult result;
  result.exit_code = static_cast<int>(code);
  result.err = ReadFile(err_path);
  if (options.stdout_path.empty()) result.out = ReadFile(out_path);
  // Standard error is a text stream on Windows: its CR LF are read back as the LF written.
  for (std::size_t at; (at = result.err.find("\r\n")) != std::string::npos;) result.err.erase(at, 1);
  return result;
}

}  // namespace tirview::testing
