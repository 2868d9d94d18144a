#pragma once
// Standard streams and stop requests of a console program, the same on every system.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tirview::platform {

/// Makes the standard streams carry bytes unchanged: Windows's text mode would write CR before
/// every LF and end input at a 0x1A byte.
void UseBinaryStandardStreams();

/// Writes some of `bytes` to standard output; how many were written, or -1 with errno set.
std::ptrdiff_t WriteSomeToStandardOutput(std::string_view bytes);

/// Reads up to `size` bytes from standard input into `data`; how many came (0 at the end), or
/// -1 with errno set.
std::ptrdiff_t ReadSomeFromStandardInput(char* data, std::size_t size);

/// Whether standard error goes to a terminal (a console window on Windows).
bool StandardErrorIsTerminal();

/// Writes UTF-8 `text` to standard error so that a console shows its letters: as wide
/// characters to a Windows console, as the bytes themselves anywhere else.
void WriteStandardError(std::string_view text);

/// Writes UTF-8 `text` (a help text, say) to standard output as WriteStandardError writes to
/// standard error.
void WriteStandardOutputText(std::string_view text);

/// The program's arguments in UTF-8; on Windows read from the wide command line, as the
/// 8-bit `argv` loses every letter outside the ANSI code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

/// Has `handler` called with SIGINT or SIGTERM when the user or the system asks the program to
/// stop: Ctrl+C, a kill, a closed terminal (SIGHUP, given as such), a closed console window.
/// The handler may only set lock-free atomics or flags; it may run on a thread of its own.
void CatchStopRequests(void (*handler)(int signal));

}  // namespace tirview::platform
