#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>
#include <cerrno>

#include "tirview/core/io_error.h"

namespace tirview::cli {
namespace {

[[noreturn]] void FailStandardOutput(platform::SaveErrorKind kind, int err) {
  throw platform::SaveError(kind, err, qt_error_string(err));
}

// Standard output opened onto the input by the shell (tirdump FILE >>FILE) would feed the
// dump its own lines as records, without end.
void RefuseStandardOutputOnto(const std::filesystem::path& input) {
  struct stat out {};
  struct stat in {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
      ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw platform::SameAsInputError();
}

}  // namespace

// Written through the descriptor itself, so errno tells exactly why a write failed.
void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailStandardOutput(platform::SaveErrorKind::kWriteFailed, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A FIFO named as the output is waited for until its reader comes, as the shell's own
// redirection waits; Ctrl+C ends the wait.
void WriteOutput(const std::string& output, const std::filesystem::path& input,
                 const std::function<void(const platform::ByteWriter&)>& produce) {
  if (output.empty()) {
    RefuseStandardOutputOnto(input);
    return produce(WriteStandardOutput);
  }
  platform::SafeSaveOptions options;
  options.input = input;
  options.wait_for_reader = true;
  platform::SafeSave(output, produce, options);
}

// A file that cannot be made because a folder on its way is missing is "path not found".
std::string OutputErrorText(const platform::SaveError& error, const std::filesystem::path& name) {
  if (error.kind() == platform::SaveErrorKind::kSameAsInput) return error.what();
  return IoErrorText(IoCodeForPath(error.system_error(), name));
}

}  // namespace tirview::cli
